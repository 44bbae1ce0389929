#include "placement/Placement.h"

#include <algorithm>

#include "core/Keys.h"
#include "drawing/Backdrop.h"
#include "drawing/UnitGlyphs.h"

namespace tarven {

void setupBattleField(Platform& platform, GameState& state) {
    platform.clearScreen();
    for (auto& table : state.units) {
        for (UnitSlot& unit : table) unit.alive = 0.0f;
    }
    drawBackdrop(platform);
    platform.setDrawColor(0);
    platform.fillBox(20, 20, 300, 150);
    platform.fillBox(100, 160, 220, 180);
    platform.setDrawColor(15);
    platform.drawBox(20, 20, 300, 150);
    platform.drawBox(100, 160, 220, 180);
    platform.drawCircle(21, 85, 0);
    platform.drawCircle(299, 85, 0);
}

void placeUnits(Platform& platform, GameState& state) {
    for (Side side : kSides) {
        const int first = sideInfo(side).firstSlot;
        for (UnitSize size : kSizesSmallestFirst) {
            const auto count = static_cast<int>(state.side(side).stockOf(size));
            for (int slot = first; slot < first + count; ++slot) placeUnit(platform, state, side, size, slot);
        }
    }
}

void placeUnit(Platform& platform, GameState& state, Side side, UnitSize size, int slot) {
    const PlacementProfile& profile = placementProfile(side);
    UnitSlot& unit = state.unit(size, slot);
    unit.x = profile.startX;
    unit.y = kPlacementStartY;
    for (;;) {
        drawPlacementGlyph(platform, side, size, unit.x, unit.y);
        const std::string key = platform.pollKey();
        if (isKey(key, profile.leftKey)) {
            unit.x = std::max(unit.x - 1.0f, profile.minX);
        } else if (isKey(key, profile.upKey)) {
            unit.y = std::max(unit.y - 1.0f, kPlacementMinY);
        } else if (isKey(key, profile.rightKey)) {
            unit.x = std::min(unit.x + 1.0f, profile.maxX);
        } else if (isKey(key, profile.downKey)) {
            unit.y = std::min(unit.y + 1.0f, kPlacementMaxY);
        } else if (isKey(key, profile.dropKey)) {
            unit.alive = 1.0f;
            return;
        }
        shimmerPalette(platform);
    }
}

void drawPlacementGlyph(Platform& platform, Side side, UnitSize size, float x, float y) {
    const float ring = unitSizeInfo(size).outlineHalf + 1.0f;
    platform.setDrawColor(0);
    platform.drawBox(x - ring, y - ring, x + ring, y + ring);
    drawUnitGlyph(platform, side, size, x, y);
}

}  // namespace tarven
