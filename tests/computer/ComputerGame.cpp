/*
 * Plays one whole headless game and returns a record of it. Before each machine poll a hook may
 * press keys; they pass through the checked machine and the session, where those for the
 * computer's sides are to be dropped, and KeyLog, outermost, notes what the game is really given.
 * The session must have computer players, since both the hook and KeyLog read the program's phase
 * from them.
 */
#include "ComputerGame.h"

#include <algorithm>

#include "computer/Dice.h"
#include "input/Bindings.h"
#include "session/GameSession.h"

namespace tarven::test {

namespace {

// Sits between the game and its session: notes every key the game is given.
class KeyLog : public ForwardingPlatform {
public:
    KeyLog(GameSession& session, const HeadlessMachine& machine, GameRecord& record)
        : ForwardingPlatform(session), computer_(*session.computer()), machine_(machine), record_(record) {}

    // The phase is read after the forwarded call; while it is null, polls are counted but nothing
    // is recorded. A phase's start is its first poll, not its entry, so one in which the game
    // never polls gets no entry.
    std::string pollKey() override {
        std::string key = ForwardingPlatform::pollKey();
        ++polls_;
        if (const ProgramPhase* phase = computer_.phase()) {
            if (record_.phases.empty() || record_.phases.back().phase != *phase) {
                record_.phases.push_back({*phase, polls_, machine_.clock()});
            }
            if (!key.empty()) record_.keys.push_back({polls_, machine_.clock(), key, *phase});
        }
        return key;
    }

private:
    const ComputerPlayers& computer_;
    const HeadlessMachine& machine_;
    GameRecord& record_;
    std::uint64_t polls_ = 0;
};

}  // namespace

std::vector<std::string> keysOf(Side side, std::optional<Phase> phase) {
    std::vector<std::string> keys;
    for (const Binding& b : defaultBindings().all()) {
        if (b.command.side == side && b.key.size() == 1 && (!phase || b.phase == *phase) &&
            std::find(keys.begin(), keys.end(), b.key) == keys.end()) {
            keys.push_back(b.key);
        }
    }
    return keys;
}

GameRecord playGame(const GameSetup& setup) {
    GameRecord record;
    fuzz::CheckedPlatform checked(setup.seed);
    HeadlessMachine& machine = checked.machine();
    machine.recordTones(false);
    ProgramObserver observer;
    observer.add(checked);
    SessionAsked asked = SessionAsked::local(setup.seed, setup.computer, setup.pace);
    GameSession session(checked, asked, observer);
    const ComputerPlayers& computer = *session.computer();
    KeyLog game(session, machine, record);
    Dice dice(setup.seed + 1000);
    // A separate stream, so that meddling does not shift the scripted side's rolls and a quiet and
    // a meddled game can be compared key by key.
    Dice meddler(setup.seed + 2000);
    checked.beforeCall = [&](PlatformCall call) {
        if (call != PlatformCall::PollKey) return;
        const std::uint64_t poll = machine.polls() + 1;  // the poll about to be made
        // Returning here stops new presses, so the keys still waiting can drain and the run can
        // end.
        if (poll >= setup.maxPolls) {
            machine.endWhenScriptDone(true);  // ends at the first poll that finds no key
            return;
        }
        if (checked.bannerShown() && !record.banner) {
            record.banner = true;
            record.winner = computer.phase()->side;
            machine.press(" ");
            return;
        }
        // With everyPolls at 6 this rolls below(3) on even polls, on average one press in six
        // polls; everyPolls must be at least 2 to give a bound above 0.
        if (setup.scripted && poll % 2 == 0 && dice.below(setup.scripted->everyPolls / 2) == 0) {
            const std::vector<std::string> keys = keysOf(setup.scripted->side);
            machine.press(keys[static_cast<std::size_t>(dice.below(static_cast<int>(keys.size())))]);
        }
        for (const auto& [at, key] : setup.presses) {
            if (at == poll) machine.press(key);
        }
        const ProgramPhase* phase = computer.phase();
        if (!setup.meddling.empty() && poll % 2 == 1 && phase && phase->phase != Phase::Banner) {
            const Side side = setup.meddling[static_cast<std::size_t>(meddler.below(static_cast<int>(setup.meddling.size())))];
            const std::vector<std::string> keys = keysOf(side, phase->phase);
            machine.press(keys[static_cast<std::size_t>(meddler.below(static_cast<int>(keys.size())))]);
        }
    };
    runHeadless(game, observer);
    record.finalState = checked.finalState();
    record.polls = machine.polls();
    return record;
}

}  // namespace tarven::test
