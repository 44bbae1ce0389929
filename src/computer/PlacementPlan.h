#pragma once
#include <vector>

#include "computer/ComputerChoice.h"
#include "computer/Dice.h"
#include "model/GameState.h"

namespace tarven {

// One unit of a side's placement, in the order the game places them, and where it goes.
struct PlacedUnit {
    UnitSize size;
    int slot;
    int x;
    int y;
};

// Where a side puts its units, made once when its placement starts: each the best of a
// few random spots in its half, apart from the others and off the line its own shells
// start along; hidden also where few enemy aims reach it and few of its own shells would
// pass through it (Skill.h).
std::vector<PlacedUnit> planPlacement(const GameState& state, Side side, Strength strength, Dice& dice);

// The placement-order index of the unit the side is moving now: the first not yet
// dropped. None when all are down.
int movingUnit(const GameState& state, const std::vector<PlacedUnit>& plan);

}  // namespace tarven
