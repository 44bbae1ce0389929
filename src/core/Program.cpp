/*
 * Runs the game as rounds of shop, placement and battle, repeated until a battle leaves a winner,
 * whose banner ends it. runProgram prepares the machine and begins at the shop, while
 * resumeProgram goes straight into the same loop at a given phase. One GameState, held by the
 * entry function, is passed by reference through the steps, and each phase is announced before its
 * work begins. Neither entry function returns, so the program is left from within a call, as by an
 * exception.
 */
#include "core/Program.h"

#include "battle/Aiming.h"
#include "battle/ShotFlight.h"
#include "core/BattleResolution.h"
#include "core/ObservedRun.h"
#include "core/ProgramObserver.h"
#include "core/RoundEntry.h"
#include "drawing/Backdrop.h"
#include "model/GameState.h"
#include "placement/Placement.h"
#include "shop/ShopCommands.h"

namespace tarven {

namespace {

enum class BattleEnd { RoundEntry, YellowWins, GreenWins };

// Yellow places all its units, then Green; taken up at Green's placement, Green alone.
void placeBothSides(Platform& platform, GameState& state, StatedPhase& phase, Side first) {
    for (Side side : kSides) {
        if (side == Side::Yellow && first == Side::Green) continue;
        phase.enter(Phase::Placement, side);
        placeSideUnits(platform, state, side);
    }
}

// One side's aim, shot and accounting; true when the battle is over by misses.
bool playTurn(Platform& platform, GameState& state, StatedPhase& phase, Side side) {
    phase.enter(Phase::Aiming, side);
    runAimingTurn(platform, state, side);
    phase.enter(Phase::Flight, side);
    flyShot(platform, state, side);
    return accountShot(platform, state, side);
}

// Taken up at a side's aim (`resumed`), the battle has started already.
BattleEnd runBattle(Platform& platform, GameState& state, StatedPhase& phase, std::optional<Side> resumed) {
    if (!resumed) startBattle(platform, state);
    for (;;) {
        // Taken up at Green's aim, the first pass skips Yellow's turn; the reset below brings
        // Yellow back from the second pass on.
        if (resumed != Side::Green && playTurn(platform, state, phase, Side::Yellow)) return BattleEnd::RoundEntry;
        resumed.reset();
        if (playTurn(platform, state, phase, Side::Green)) return BattleEnd::RoundEntry;
        // Asked only after Green's turn, so a wipe-out by Yellow's shot does not keep Green from
        // shooting.
        switch (resolveWipeOut(state)) {
            case WipeOutOutcome::RoundEntry: return BattleEnd::RoundEntry;
            case WipeOutOutcome::GreenWins: return BattleEnd::GreenWins;
            case WipeOutOutcome::YellowWins: return BattleEnd::YellowWins;
            case WipeOutOutcome::NextTurn: break;
        }
    }
}

[[noreturn]] void endGame(Platform& platform, StatedPhase& phase, Side winner) {
    phase.enter(Phase::Banner, winner);
    showGameOver(platform, winner);
}

// The rounds from `from` on: from the first shop visit when it is none.
[[noreturn]] void playRounds(Platform& platform, GameState& state, ProgramObserver& observer,
                             const ProgramPhase* from) {
    const Observed observed(observer, state);
    // Entering the phase taken up counts it again: with `entered` at 7 the count starts at 6, and
    // the first enter makes it 7.
    StatedPhase phase(observer, from ? from->entered - 1 : 0);
    for (;;) {
        const Phase at = from ? from->phase : Phase::Shop;
        const Side side = from && from->side ? *from->side : Side::Yellow;
        // Cleared once phase and side are read, so that every later round begins at the shop with
        // Yellow placing first.
        from = nullptr;
        if (at == Phase::Shop) {
            phase.enter(Phase::Shop);
            runShop(platform, state);
            setupBattleField(platform, state);
        }
        if (at != Phase::Aiming) placeBothSides(platform, state, phase, at == Phase::Placement ? side : Side::Yellow);
        switch (runBattle(platform, state, phase, at == Phase::Aiming ? std::optional<Side>(side) : std::nullopt)) {
            case BattleEnd::RoundEntry: recountStock(state); break;
            // endGame does not return, so this case cannot run on into the next.
            case BattleEnd::YellowWins: endGame(platform, phase, Side::Yellow);
            case BattleEnd::GreenWins: endGame(platform, phase, Side::Green);
        }
    }
}

[[noreturn]] void play(Platform& platform, GameState& state, ProgramObserver& observer) {
    platform.seedRandom();
    platform.setGraphicsMode();
    setupRedRamp(platform);
    playRounds(platform, state, observer, nullptr);
}

}  // namespace

void runProgram(Platform& platform) {
    ProgramObserver nobody;
    runProgram(platform, nobody);
}

void runProgram(Platform& platform, ProgramObserver& observer) {
    GameState state = startingGameState();
    // play does not return, so the polls are wrapped only when there are listeners.
    if (observer.empty()) play(platform, state, observer);
    ObservedPolls polls(platform, state, observer);
    play(polls, state, observer);
}

bool canResumeAt(const ProgramPhase& phase) {
    // playRounds takes one off `entered`, which must therefore be above zero. It would treat
    // Flight or Banner as a placement starting with Yellow.
    return phase.entered > 0 && (phase.phase == Phase::Shop || phase.phase == Phase::Placement || phase.phase == Phase::Aiming);
}

void resumeProgram(Platform& platform, ProgramObserver& observer, const ProgramResume& from) {
    // A copy, so the caller's record stays as it was. Seeding and screen setup are left out, as
    // they would disturb what is being continued.
    GameState state = from.state;
    if (observer.empty()) playRounds(platform, state, observer, &from.phase);
    ObservedPolls polls(platform, state, observer);
    playRounds(polls, state, observer, &from.phase);
}

}  // namespace tarven
