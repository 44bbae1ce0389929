/*
 * Runs the game as an endless cycle of shop, field setup, placement and battle over one GameState,
 * until a side wins or the platform ends the program. Shop, placement, aiming, flight and banner
 * are each announced before their code runs, so a listener knows the phase before the first key
 * poll in it. A battle without a winner leads back to the shop.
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

// Yellow places all its units, then Green.
void placeBothSides(Platform& platform, GameState& state, StatedPhase& phase) {
    for (Side side : kSides) {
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

BattleEnd runBattle(Platform& platform, GameState& state, StatedPhase& phase) {
    startBattle(platform, state);
    for (;;) {
        // Ending by misses skips the wipe-out test, so a side without units then neither loses the
        // game nor brings anyone a bonus.
        if (playTurn(platform, state, phase, Side::Yellow)) return BattleEnd::RoundEntry;
        if (playTurn(platform, state, phase, Side::Green)) return BattleEnd::RoundEntry;
        // Wipe-outs are judged once both sides have had their turn: when Yellow destroys Green's
        // last unit, Green's turn is still played before the outcome is decided.
        switch (resolveWipeOut(state)) {
            case WipeOutOutcome::RoundEntry: return BattleEnd::RoundEntry;
            case WipeOutOutcome::GreenWins: return BattleEnd::GreenWins;
            case WipeOutOutcome::YellowWins: return BattleEnd::YellowWins;
            // This leaves only the switch; the loop goes on with Yellow's next turn.
            case WipeOutOutcome::NextTurn: break;
        }
    }
}

[[noreturn]] void endGame(Platform& platform, StatedPhase& phase, Side winner) {
    phase.enter(Phase::Banner, winner);
    showGameOver(platform, winner);
}

[[noreturn]] void play(Platform& platform, GameState& state, ProgramObserver& observer) {
    platform.seedRandom();
    platform.setGraphicsMode();
    setupRedRamp(platform);
    // Made before the phase, so that listeners hear started() before the first entered(). As play
    // never returns, ended() is sent when an exception unwinds the stack.
    const Observed observed(observer, state);
    StatedPhase phase(observer);
    for (;;) {
        phase.enter(Phase::Shop);
        runShop(platform, state);
        setupBattleField(platform, state);
        placeBothSides(platform, state, phase);
        switch (runBattle(platform, state, phase)) {
            // The recount must come before the next shop, which works on the same state. The
            // winning cases need no break, since endGame does not return.
            case BattleEnd::RoundEntry: recountStock(state); break;
            case BattleEnd::YellowWins: endGame(platform, phase, Side::Yellow);
            case BattleEnd::GreenWins: endGame(platform, phase, Side::Green);
        }
    }
}

}  // namespace

void runProgram(Platform& platform) {
    ProgramObserver nobody;
    runProgram(platform, nobody);
}

void runProgram(Platform& platform, ProgramObserver& observer) {
    GameState state = startingGameState();
    // play does not return, so the lines below run only when there are listeners.
    if (observer.empty()) play(platform, state, observer);
    ObservedPolls polls(platform, state, observer);
    play(polls, state, observer);
}

}  // namespace tarven
