/*
 * Builds the state a new game starts from and tells whether a side still has a unit alive;
 * whatever the start doesn't set keeps its zero default.
 */
#include "model/GameState.h"

namespace tarven {

GameState startingGameState() {
    GameState state;
    for (SideState& side : state.sides) {
        side.money = 50.0f;
        side.stockOf(UnitSize::Large) = 2.0f;
        side.stockOf(UnitSize::Medium) = 1.0f;
    }
    return state;
}

bool hasAliveUnit(const GameState& state, Side side) {
    // Green's first slot is 6, so its loop visits 6 to 10.
    const int first = sideInfo(side).firstSlot;
    for (int slot = first; slot < first + kSlotsPerSide; ++slot) {
        for (UnitSize size : kSizesSmallestFirst) {
            if (state.unit(size, slot).alive == 1.0f) return true;
        }
    }
    return false;
}

}  // namespace tarven
