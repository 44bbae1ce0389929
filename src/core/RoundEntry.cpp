/*
 * Rebuilds both sides' stock from the units still alive in their slots.
 */
#include "core/RoundEntry.h"

namespace tarven {

void recountStock(GameState& state) {
    // Cleared first, as the loop below only adds to the counts.
    for (SideState& side : state.sides) side.stock.fill(0.0f);
    for (Side side : kSides) {
        const int first = sideInfo(side).firstSlot;
        for (int slot = first; slot < first + kSlotsPerSide; ++slot) {
            for (UnitSize size : kSizesSmallestFirst) {
                // A slot is looked at once for each size, so it can add to more than one count.
                if (state.unit(size, slot).alive == 1.0f) state.side(side).stockOf(size) += 1.0f;
            }
        }
    }
}

}  // namespace tarven
