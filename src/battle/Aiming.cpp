/*
 * Runs one side's turn from first marker to fired shell: each pass draws the marker at the aim,
 * polls one key, and either moves the aim or fires. The turn shares its data through GameState:
 * aimY belongs to the side and can outlast a turn, while shotY and shotSlope are left ready for
 * the shell's flight. The marker is erased from the current aimY, so it must go before aimY
 * changes.
 */
#include "battle/Aiming.h"

#include <algorithm>

#include "battle/BattleProfile.h"
#include "drawing/Backdrop.h"
#include "drawing/UnitGlyphs.h"
#include "input/Bindings.h"

namespace tarven {

namespace {

void paintMarker(Platform& platform, float x, float y, int ringColour, int centreColour) {
    platform.setDrawColor(ringColour);
    platform.drawCircle(x, y, 1);
    platform.setDrawColor(centreColour);
    platform.drawCircle(x, y, 0);
}

void drawAimMarker(Platform& platform, const GameState& state, Side side) {
    const BattleProfile& profile = battleProfile(side);
    paintMarker(platform, profile.markerX, state.side(side).aimY, profile.ringColour, profile.centreColour);
}

void eraseAimMarker(Platform& platform, const GameState& state, Side side) {
    paintMarker(platform, battleProfile(side).markerX, state.side(side).aimY, 0, 0);
}

// Yellow's tones climb from 100 to 1000 Hz, Green's fall from 1000 to 100.
void playFireSweep(Platform& platform, Side side) {
    const BattleProfile& profile = battleProfile(side);
    for (int k = 0; k < kSweepTones; ++k) {
        platform.playTone(profile.sweepFirstHz + profile.sweepStepHz * static_cast<float>(k), kSweepToneTicks);
    }
}

// Moves the aim for a movement; returns false for any other action.
bool moveAim(Platform& platform, GameState& state, Side side, Action action) {
    // The clamp shortens a step at the bounds: from 35, Up10 stops at 30.
    float& aimY = state.side(side).aimY;
    float target;
    switch (action) {
        case Action::Centre: target = kAimCentre; break;
        case Action::Up: target = std::max(aimY - 1.0f, kAimTop); break;
        case Action::Down: target = std::min(aimY + 1.0f, kAimBottom); break;
        case Action::Up10: target = std::max(aimY - 10.0f, kAimTop); break;
        case Action::Down10: target = std::min(aimY + 10.0f, kAimBottom); break;
        default: return false;
    }
    eraseAimMarker(platform, state, side);
    aimY = target;
    return true;
}

// The slope is the rise or fall per column. With the centre at 85, an aim of 75 gives -10/127,
// about -0.08, so the shell is near 75 at the marker column. shotMissed starts at 1 and stays so
// unless the flight hits a unit.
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
    // Steady aim keeps the aim only between turns; startBattle centres it regardless.
    if (s.hasSteadyAim == 0.0f) s.aimY = kAimCentre;
    for (;;) {
        drawAimMarker(platform, state, side);
        const std::optional<Command> command = commandFor(Phase::Aiming, platform.pollKey());
        // The side test comes first because moveAim acts as it is evaluated: the other side's keys
        // must not move this aim.
        if (command && command->side == side && !moveAim(platform, state, side, command->action) &&
            command->action == Action::Fire) {
            fire(platform, state, side);
            return;
        }
        shimmerPalette(platform);
    }
}

}  // namespace tarven
