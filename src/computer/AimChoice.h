#pragma once
#include <optional>

#include "computer/ComputerChoice.h"
#include "computer/Dice.h"
#include "model/GameState.h"
#include "input/Bindings.h"

namespace tarven {

// The aim a side of `strength` fires at this turn. Hard takes the shot that does the most
// for it (the enemy units its shell would burst, less its own in the way); normal aims
// the same but its hand wobbles; easy picks any enemy unit, ignores its own and wobbles a
// lot.
int chooseAim(const GameState& state, Side side, Strength strength, Dice& dice);

// The next aiming key on the way from `aimY` to `target` by the fewest keys; none once
// there.
std::optional<Action> aimStep(int aimY, int target);

}  // namespace tarven
