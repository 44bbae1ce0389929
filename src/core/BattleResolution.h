#pragma once
#include "model/GameState.h"
#include "platform/Platform.h"

namespace tarven {

constexpr float kMissesToEndBattle = 10.0f;
constexpr float kSurvivorBonus = 30.0f;
constexpr float kCheapestUnitPrice = 10.0f;

// After every shot: mends the board, counts a miss, draws the meter. Returns true when
// the battle is over by misses.
bool accountShot(Platform& platform, GameState& state, Side shooter);

enum class WipeOutOutcome { RoundEntry, NextTurn, GreenWins, YellowWins };
// After Green's shot: a side without units either gives the survivor its bonus or,
// without the money for a unit, loses the game.
WipeOutOutcome resolveWipeOut(GameState& state);

// The game-over banner for the winner; Space clears the screen and ends the program.
[[noreturn]] void showGameOver(Platform& platform, Side winner);

}  // namespace tarven
