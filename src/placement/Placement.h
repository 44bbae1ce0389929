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
// One side's units, smallest first, each size's from the side's first slot on. Yellow
// places all its units before Green.
void placeSideUnits(Platform& platform, GameState& state, Side side);

}  // namespace tarven
