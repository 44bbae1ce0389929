#pragma once
#include "model/GameState.h"
#include "platform/Platform.h"

namespace tarven {

// The shell's whole flight across the field, destroying every unit in its path.
void flyShot(Platform& platform, GameState& state, Side side);
// Whether the shell at its present place hits `unit`; strict on every side.
bool isHit(const GameState& state, const UnitSlot& unit, UnitSize size, Side shooter);

}  // namespace tarven
