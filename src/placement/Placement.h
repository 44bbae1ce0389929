#pragma once
#include "model/GameState.h"
#include "platform/Platform.h"

namespace tarven {

// Where and how one side places its units.
struct PlacementProfile {
    float startX;
    float minX;
    float maxX;
};
constexpr float kPlacementStartY = 85.0f;
constexpr float kPlacementMinY = 30.0f;
constexpr float kPlacementMaxY = 140.0f;
constexpr PlacementProfile kYellowPlacement{60, 30, 160};
constexpr PlacementProfile kGreenPlacement{260, 160, 290};
constexpr const PlacementProfile& placementProfile(Side side) {
    return side == Side::Yellow ? kYellowPlacement : kGreenPlacement;
}

// Takes every unit off the field and draws the battle screen: field, meter box, launch points.
void setupBattleField(Platform& platform, GameState& state);
// Yellow places all its units, smallest first, then Green.
void placeUnits(Platform& platform, GameState& state);
// One side's units, smallest first.
void placeSideUnits(Platform& platform, GameState& state, Side side);
// The move-and-drop loop of one unit in one slot.
void placeUnit(Platform& platform, GameState& state, Side side, UnitSize size, int slot);
// The moving unit: its glyph inside a black ring that wipes the trail of a one-pixel move.
void drawPlacementGlyph(Platform& platform, Side side, UnitSize size, float x, float y);

}  // namespace tarven
