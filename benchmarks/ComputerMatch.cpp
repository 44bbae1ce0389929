#include "ComputerMatch.h"

#include "computer/ComputerPlayers.h"
#include "core/ProgramObserver.h"
#include "headless/HeadlessMachine.h"
#include "session/GameSession.h"

namespace tarven {

namespace {

// The headless machine as the match's referee: at every poll, before the key is read, it
// notes the winner and presses Space on the banner, counts the battles, and ends a game
// that has gone on too long at the first poll that finds no key.
class Referee : public HeadlessMachine {
public:
    Referee(std::uint64_t seed, std::uint64_t maxPolls, MatchResult& result)
        : HeadlessMachine(seed), maxPolls_(maxPolls), result_(result) {}

    const ComputerPlayers* computer = nullptr;

    std::string pollKey() override {
        const ProgramPhase* phase = computer ? computer->phase() : nullptr;
        if (phase && phase->phase == Phase::Banner && !result_.winner) {
            result_.winner = phase->side;
            press(" ");
        }
        const bool nowPlacing = phase && phase->phase == Phase::Placement;
        if (nowPlacing && !placing_) ++result_.battles;
        placing_ = nowPlacing;
        if (polls() >= maxPolls_) endWhenScriptDone(true);
        return HeadlessMachine::pollKey();
    }

private:
    std::uint64_t maxPolls_;
    MatchResult& result_;
    bool placing_ = false;
};

}  // namespace

MatchResult playMatch(Strength yellow, Strength green, std::uint64_t seed, std::uint64_t maxPolls, Pace pace) {
    MatchResult result;
    Referee machine(seed, maxPolls, result);
    machine.recordTones(false);
    // The game's numbers from the match's seed, as the machine's own would be.
    SessionAsked asked = SessionAsked::local(seed, {{Side::Yellow, yellow}, {Side::Green, green}}, pace);
    ProgramObserver observer;
    GameSession session(machine, asked, observer);
    machine.computer = session.computer();
    runHeadless(session, observer);
    result.yellow = machine.computer->player(Side::Yellow)->stats();
    result.green = machine.computer->player(Side::Green)->stats();
    result.polls = machine.polls();
    result.seconds = machine.clock();
    return result;
}

}  // namespace tarven
