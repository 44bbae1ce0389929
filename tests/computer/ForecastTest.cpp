/*
 * Holds the computer's shot prediction to the game's own shot. The first test fires each sampled
 * aim on a copy of a random field and compares units lost and money gained with the forecast. The
 * second takes forecasts as the measure and checks that aimsThatHit counts the same aims. One
 * seeded Dice supplies both the fields and the aim steps, so one extra draw changes everything
 * after it.
 */
#include <gtest/gtest.h>

#include "battle/ShotFlight.h"
#include "computer/Dice.h"
#include "computer/ShotPaths.h"
#include "HeadlessPlatform.h"

namespace tarven::test {
namespace {

// A field of units of every size on both halves, some of them on the middle line.
GameState randomField(Dice& dice) {
    GameState state = startingGameState();
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const bool yellow = slot <= kSlotsPerSide;
        for (UnitSize size : kSizesSmallestFirst) {
            // Each size in each slot is drawn on its own, so a slot can hold several sizes at once
            // and the number of units varies.
            if (!dice.chance(0.4)) continue;
            const int x = yellow ? dice.between(30, 160) : dice.between(160, 290);
            const int y = dice.chance(0.2) ? 85 : dice.between(30, 140);
            state.unit(size, slot) = UnitSlot{static_cast<float>(x), static_cast<float>(y), 1.0f};
        }
    }
    state.missCount = static_cast<float>(dice.below(10));
    for (Side side : kSides) state.side(side).hasHeavyShell = dice.chance(0.5) ? 1.0f : 0.0f;
    return state;
}

// The game's own shot on a copy of the field: its aim, its flight, its bursts.
ShotForecast realShot(const GameState& field, Side shooter, int aimY) {
    GameState state = field;
    state.shotY = kAimCentre;
    // The slope comes from the aim's distance to the centre: aim 30 gives (30 - 85) / 127, a shot
    // that climbs.
    state.shotSlope = (static_cast<float>(aimY) - kAimCentre) / kSlopeDivisor;
    HeadlessPlatform machine;
    machine.recordTones(false);
    flyShot(machine, state, shooter);
    ShotForecast seen;
    // For Green the enemy slots are 1 to 5, for Yellow 6 to 10; a loss in any other slot is the
    // shooter's own.
    const int enemyFirst = sideInfo(otherSide(shooter)).firstSlot;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (UnitSize size : kSizesSmallestFirst) {
            // Only units alive before the shot and not after it count, so slots that were empty
            // from the start add nothing.
            if (field.unit(size, slot).alive != 1.0f || state.unit(size, slot).alive == 1.0f) continue;
            const bool enemy = slot >= enemyFirst && slot < enemyFirst + kSlotsPerSide;
            (enemy ? seen.enemyUnits : seen.ownUnits) += 1;
        }
    }
    seen.reward = state.side(shooter).money - field.side(shooter).money;
    return seen;
}

TEST(Forecast, IsWhatTheGamesShotDoes) {
    Dice dice(5);
    int hitting = 0;
    for (int field = 0; field < 40; ++field) {
        const GameState state = randomField(dice);
        for (Side shooter : kSides) {
            // The step is drawn again after each aim, so the sampled aims differ between fields
            // and shooters.
            for (int aim = 30; aim <= 140; aim += 1 + dice.below(6)) {
                const ShotForecast forecast = forecastShot(state, shooter, aim);
                const ShotForecast real = realShot(state, shooter, aim);
                ASSERT_EQ(forecast.enemyUnits, real.enemyUnits) << "field " << field << " aim " << aim;
                ASSERT_EQ(forecast.ownUnits, real.ownUnits) << "field " << field << " aim " << aim;
                ASSERT_EQ(forecast.reward, real.reward) << "field " << field << " aim " << aim;
                hitting += real.enemyUnits > 0;
            }
        }
    }
    EXPECT_GT(hitting, 100);  // the fields are no empty sky
}

TEST(Forecast, ExposureCountsTheAimsThatHitALoneUnit) {
    struct Lone {
        UnitSize size;
        float x, y;
        float heavy;
    };
    for (const Lone& lone : {Lone{UnitSize::Large, 100, 85, 0}, Lone{UnitSize::Tiny, 30, 61, 0},
                             Lone{UnitSize::Tiny, 30, 61, 1}, Lone{UnitSize::Small, 150, 130, 0}}) {
        GameState state{};
        state.side(Side::Green).hasHeavyShell = lone.heavy;
        state.unit(lone.size, 1) = UnitSlot{lone.x, lone.y, 1.0f};
        int hitting = 0;
        // The field holds one unit, so each forecast adds 0 or 1 and the sum is the number of aims
        // that hit.
        for (int aim = 30; aim <= 140; ++aim) hitting += forecastShot(state, Side::Green, aim).enemyUnits;
        EXPECT_EQ(aimsThatHit(state, Side::Green, lone.size, lone.x, lone.y), hitting) << lone.x << ", " << lone.y;
    }
}

}  // namespace
}  // namespace tarven::test
