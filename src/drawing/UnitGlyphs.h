#pragma once
#include "model/GameState.h"
#include "platform/Platform.h"

namespace tarven {

// A unit: an outline in the side's dark shade around a filled interior in its light one.
void drawUnitGlyph(Platform& platform, Side side, UnitSize size, float x, float y);
// Draws every alive unit, Yellow's slots then Green's, smallest size first in a slot.
void redrawUnits(Platform& platform, const GameState& state);

}  // namespace tarven
