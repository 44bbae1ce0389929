/*
 * Draws units as two concentric squares whose half-widths come from the size's info and whose
 * colours come from the side's. The full redraw walks the slots of the state and leaves the screen
 * between units untouched.
 */
#include "drawing/UnitGlyphs.h"

namespace tarven {

void drawUnitGlyph(Platform& platform, Side side, UnitSize size, float x, float y) {
    const UnitSizeInfo& info = unitSizeInfo(size);
    const float g = info.outlineHalf, f = info.fillHalf;
    platform.setDrawColor(sideInfo(side).darkShade);
    platform.drawBox(x - g, y - g, x + g, y + g);
    platform.setDrawColor(sideInfo(side).lightShade);
    platform.fillBox(x - f, y - f, x + f, y + f);
}

void redrawUnits(Platform& platform, const GameState& state) {
    for (Side side : kSides) {
        const int first = sideInfo(side).firstSlot;
        for (int slot = first; slot < first + kSlotsPerSide; ++slot) {
            // Where units of one slot overlap, the larger is drawn later and covers the smaller.
            for (UnitSize size : kSizesSmallestFirst) {
                const UnitSlot& unit = state.unit(size, slot);
                if (unit.alive != 0.0f) drawUnitGlyph(platform, side, size, unit.x, unit.y);
            }
        }
    }
}

}  // namespace tarven
