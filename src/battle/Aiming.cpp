#include "battle/Aiming.h"

#include <algorithm>

#include "battle/BattleProfile.h"
#include "core/Keys.h"
#include "drawing/Backdrop.h"
#include "drawing/UnitGlyphs.h"

namespace tarven {

namespace {

void paintMarker(Platform& platform, float x, float y, int ringColour, int centreColour) {
    platform.setDrawColor(ringColour);
    platform.drawCircle(x, y, 1);
    platform.setDrawColor(centreColour);
    platform.drawCircle(x, y, 0);
}

// Moves the aim for a movement key; returns false for any other key.
bool moveAim(Platform& platform, GameState& state, Side side, const std::string& key) {
    const BattleProfile& profile = battleProfile(side);
    float& aimY = state.side(side).aimY;
    float target;
    if (isKey(key, profile.recentreKey)) {
        target = kAimCentre;
    } else if (isKey(key, profile.up1Key)) {
        target = std::max(aimY - 1.0f, kAimTop);
    } else if (isKey(key, profile.down1Key)) {
        target = std::min(aimY + 1.0f, kAimBottom);
    } else if (isKey(key, profile.up10Key)) {
        target = std::max(aimY - 10.0f, kAimTop);
    } else if (isKey(key, profile.down10Key)) {
        target = std::min(aimY + 10.0f, kAimBottom);
    } else {
        return false;
    }
    eraseAimMarker(platform, state, side);
    aimY = target;
    return true;
}

void fire(Platform& platform, GameState& state, Side side) {
    SideState& s = state.side(side);
    const float difference = s.aimY - kAimCentre;
    state.shotSlope = difference / kSlopeDivisor;
    state.shotY = kAimCentre;
    eraseAimMarker(platform, state, side);
    s.shotMissed = 1.0f;
    playFireSweep(platform, side);
}

}  // namespace

void startBattle(Platform& platform, GameState& state) {
    redrawUnits(platform, state);
    for (Side side : kSides) state.side(side).aimY = kAimCentre;
    state.missCount = 0.0f;
}

void runAimingTurn(Platform& platform, GameState& state, Side side) {
    SideState& s = state.side(side);
    if (s.hasSteadyAim == 0.0f) s.aimY = kAimCentre;
    for (;;) {
        drawAimMarker(platform, state, side);
        const std::string key = platform.pollKey();
        if (!moveAim(platform, state, side, key) && isKey(key, battleProfile(side).fireKey)) {
            fire(platform, state, side);
            return;
        }
        shimmerPalette(platform);
    }
}

void drawAimMarker(Platform& platform, const GameState& state, Side side) {
    const BattleProfile& profile = battleProfile(side);
    paintMarker(platform, profile.markerX, state.side(side).aimY, profile.ringColour, profile.centreColour);
}

void eraseAimMarker(Platform& platform, const GameState& state, Side side) {
    paintMarker(platform, battleProfile(side).markerX, state.side(side).aimY, 0, 0);
}

void playFireSweep(Platform& platform, Side side) {
    const BattleProfile& profile = battleProfile(side);
    for (int k = 0; k < kSweepTones; ++k) {
        platform.playTone(profile.sweepFirstHz + profile.sweepStepHz * static_cast<float>(k), kSweepToneTicks);
    }
}

}  // namespace tarven
