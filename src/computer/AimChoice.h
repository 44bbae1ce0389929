#pragma once
#include <optional>

#include "computer/ComputerChoice.h"
#include "computer/Dice.h"
#include "model/GameState.h"
#include "input/Bindings.h"

namespace tarven {

// The aim a side of `strength` fires at this turn: the middle of the shot it means (the
// one that does the most for it, the enemy units its shell would burst less its own in
// the way; or, at the lowest strength, any enemy unit), misjudged by the strength's
// spread, so that a miss is a near one.
int chooseAim(const GameState& state, Side side, Strength strength, Dice& dice);

// The next aiming key on the way from `aimY` to `target` by the fewest keys; none once
// there.
std::optional<Action> aimStep(int aimY, int target);

}  // namespace tarven
