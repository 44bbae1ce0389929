/*
 * Draws the battle screen and lets a side position its units one at a time from the keyboard.
 * setupBattleField has to run first, since it clears the screen and every unit's alive mark.
 * placeSideUnits then blocks in placeUnit until each unit of the side's stock is dropped, with
 * positions written straight into the shared GameState.
 */
#include "placement/Placement.h"

#include <algorithm>

#include "drawing/Backdrop.h"
#include "drawing/UnitGlyphs.h"
#include "input/Bindings.h"

namespace tarven {

namespace {

// The moving unit: its glyph inside a black ring that wipes the trail of a one-pixel move.
void drawPlacementGlyph(Platform& platform, Side side, UnitSize size, float x, float y) {
    // After a step right from x 60 to 61, the ring's left edge at 61 - (half + 1) covers the old
    // outline at 60 - half.
    const float ring = unitSizeInfo(size).outlineHalf + 1.0f;
    platform.setDrawColor(0);
    platform.drawBox(x - ring, y - ring, x + ring, y + ring);
    drawUnitGlyph(platform, side, size, x, y);
}

// The move-and-drop loop of one unit in one slot.
void placeUnit(Platform& platform, GameState& state, Side side, UnitSize size, int slot) {
    const PlacementProfile& profile = placementProfile(side);
    UnitSlot& unit = state.unit(size, slot);
    unit.x = profile.startX;
    unit.y = kPlacementStartY;
    for (;;) {
        drawPlacementGlyph(platform, side, size, unit.x, unit.y);
        const std::optional<Command> command = commandFor(Phase::Placement, platform.pollKey());
        if (command && command->side == side) {
            switch (command->action) {
                case Action::Left: unit.x = std::max(unit.x - 1.0f, profile.minX); break;
                case Action::Up: unit.y = std::max(unit.y - 1.0f, kPlacementMinY); break;
                case Action::Right: unit.x = std::min(unit.x + 1.0f, profile.maxX); break;
                case Action::Down: unit.y = std::min(unit.y + 1.0f, kPlacementMaxY); break;
                case Action::Drop:
                    // Alive only from the drop on; the glyph already stands here, drawn at the top
                    // of this pass.
                    unit.alive = 1.0f;
                    return;
                default: break;
            }
        }
        shimmerPalette(platform);
    }
}

}  // namespace

void setupBattleField(Platform& platform, GameState& state) {
    platform.clearScreen();
    for (auto& table : state.units) {
        for (UnitSlot& unit : table) unit.alive = 0.0f;
    }
    drawBackdrop(platform);
    // Fill before outline: both use the same corners, so the reverse order would paint over the
    // frames.
    platform.setDrawColor(0);
    platform.fillBox(20, 20, 300, 150);
    platform.fillBox(100, 160, 220, 180);
    platform.setDrawColor(15);
    platform.drawBox(20, 20, 300, 150);
    platform.drawBox(100, 160, 220, 180);
    platform.drawCircle(21, 85, 0);
    platform.drawCircle(299, 85, 0);
}

void placeSideUnits(Platform& platform, GameState& state, Side side) {
    const int first = sideInfo(side).firstSlot;
    for (UnitSize size : kSizesSmallestFirst) {
        // The cast drops any fraction. A stock of 3 with first slot 1 fills slots 1 to 3; a stock
        // of 0 places nothing.
        const auto count = static_cast<int>(state.side(side).stockOf(size));
        for (int slot = first; slot < first + count; ++slot) placeUnit(platform, state, side, size, slot);
    }
}

}  // namespace tarven
