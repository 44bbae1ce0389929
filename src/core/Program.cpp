#include "core/Program.h"

#include "battle/Aiming.h"
#include "battle/ShotFlight.h"
#include "core/BattleResolution.h"
#include "core/GameState.h"
#include "core/GameStateWatch.h"
#include "core/RoundEntry.h"
#include "drawing/Backdrop.h"
#include "placement/Placement.h"
#include "shop/ShopCommands.h"

namespace tarven {

namespace {

enum class BattleEnd { RoundEntry, YellowWins, GreenWins };

// One side's aim, shot and accounting; true when the battle is over by misses.
bool playTurn(Platform& platform, GameState& state, Side side) {
    runAimingTurn(platform, state, side);
    flyShot(platform, state, side);
    return accountShot(platform, state, side);
}

BattleEnd runBattle(Platform& platform, GameState& state) {
    startBattle(platform, state);
    for (;;) {
        if (playTurn(platform, state, Side::Yellow)) return BattleEnd::RoundEntry;
        if (playTurn(platform, state, Side::Green)) return BattleEnd::RoundEntry;
        switch (resolveWipeOut(state)) {
            case WipeOutOutcome::RoundEntry: return BattleEnd::RoundEntry;
            case WipeOutOutcome::GreenWins: return BattleEnd::GreenWins;
            case WipeOutOutcome::YellowWins: return BattleEnd::YellowWins;
            case WipeOutOutcome::NextTurn: break;
        }
    }
}

}  // namespace

void runProgram(Platform& platform) {
    platform.seedRandom();
    platform.setGraphicsMode();
    setupRedRamp(platform);
    GameState state = startingGameState();
    const WatchedGameState watched(state);
    for (;;) {
        runShop(platform, state);
        setupBattleField(platform, state);
        placeUnits(platform, state);
        switch (runBattle(platform, state)) {
            case BattleEnd::RoundEntry: recountStock(state); break;
            case BattleEnd::YellowWins: showGameOver(platform, Side::Yellow);
            case BattleEnd::GreenWins: showGameOver(platform, Side::Green);
        }
    }
}

}  // namespace tarven
