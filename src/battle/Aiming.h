#pragma once
#include "model/GameState.h"
#include "platform/Platform.h"

namespace tarven {

// Draws every unit, puts both aims at the centre and clears the miss count.
void startBattle(Platform& platform, GameState& state);
// One side's aiming loop; returns once it has fired, with the shot's path set.
void runAimingTurn(Platform& platform, GameState& state, Side side);

}  // namespace tarven
