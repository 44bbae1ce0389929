/*
 * Carries the shell one column at a time from the shooter's edge to the far one, testing every
 * slot of both sides at each column. A hit does not stop it, so one shot can destroy several
 * units. It starts from the shotY and shotSlope that firing left in GameState, and uses up both,
 * so they must be set anew for each shot.
 */
#include "battle/ShotFlight.h"

#include "battle/BattleProfile.h"
#include "drawing/Backdrop.h"
#include "drawing/Widgets.h"

namespace tarven {

namespace {

// Erasing repeats the same shapes in colour 0, so position and hasHeavyShell must not change
// between the two calls.
void paintShell(Platform& platform, const GameState& state, Side side, int coreColour, int ringColour) {
    const float x = state.shotX, y = state.shotY;
    platform.setDrawColor(coreColour);
    platform.drawCircle(x, y, 0);
    if (state.side(side).hasHeavyShell == 1.0f) {
        platform.setDrawColor(ringColour);
        platform.drawBox(x - 1, y - 1, x + 1, y + 1);
    }
}

// Clearing alive at the hit keeps a unit from being hit, and paid for, again in the next columns.
// Each earlier miss lowers the pay by 1: a base of 25 after two misses adds 23. An own unit pays
// nothing but still clears shotMissed.
void testSlots(Platform& platform, GameState& state, Side shooter, int firstSlot, bool paid) {
    SideState& s = state.side(shooter);
    for (int slot = firstSlot; slot < firstSlot + kSlotsPerSide; ++slot) {
        for (UnitSize size : kSizesSmallestFirst) {
            UnitSlot& unit = state.unit(size, slot);
            if (!isHit(state, unit, size, shooter)) continue;
            const UnitSizeInfo& info = unitSizeInfo(size);
            unit.alive = 0.0f;
            drawBurst(platform, unit.x, unit.y, info.burstSize);
            s.shotMissed = 0.0f;
            if (paid) s.money = (info.rewardBase - state.missCount) + s.money;
        }
    }
}

void drawShell(Platform& platform, const GameState& state, Side side) { paintShell(platform, state, side, 13, 5); }
void eraseShell(Platform& platform, const GameState& state, Side side) { paintShell(platform, state, side, 0, 0); }

// The hit tests of the shell's present column: enemy slots first, then the shooter's own.
void hitUnitsAt(Platform& platform, GameState& state, Side side) {
    const BattleProfile& profile = battleProfile(side);
    testSlots(platform, state, side, profile.enemyFirstSlot, true);
    testSlots(platform, state, side, profile.ownFirstSlot, false);
}

}  // namespace

void flyShot(Platform& platform, GameState& state, Side side) {
    const BattleProfile& profile = battleProfile(side);
    // Multiplying by the step makes the span positive both ways: 274 + 1 = 275 columns for either
    // side.
    const auto columns = static_cast<int>((profile.lastColumn - profile.firstColumn) * profile.columnStep) + 1;
    for (int step = 0; step < columns; ++step) {
        state.shotX = profile.firstColumn + profile.columnStep * static_cast<float>(step);
        state.shotY = state.shotY + state.shotSlope;
        drawShell(platform, state, side);
        hitUnitsAt(platform, state, side);
        shimmerPalette(platform);
        eraseShell(platform, state, side);
        // Past a bound the shell flies on level, still able to hit, until the last column.
        if (state.shotY < kAimTop) state.shotSlope = 0.0f;
        if (state.shotY > kAimBottom) state.shotSlope = 0.0f;
    }
}

bool isHit(const GameState& state, const UnitSlot& unit, UnitSize size, Side shooter) {
    // With h at 5, a unit at x 100 is hit from 96 to 104, not at 95 or 105.
    const float h = unitSizeInfo(size).hitHalf + (state.side(shooter).hasHeavyShell == 1.0f ? 1.0f : 0.0f);
    return unit.alive == 1.0f && unit.x - h < state.shotX && unit.x + h > state.shotX && unit.y - h < state.shotY &&
           unit.y + h > state.shotY;
}

}  // namespace tarven
