#pragma once
#include "model/GameState.h"

namespace tarven {

// Everything in which the two sides' turns differ.
struct BattleProfile {
    // Aiming.
    float markerX;
    int ringColour;
    int centreColour;
    float sweepFirstHz;
    float sweepStepHz;
    // Flight.
    float firstColumn;
    float lastColumn;
    float columnStep;
    int enemyFirstSlot;  // tested first, paid for
    int ownFirstSlot;    // tested second, not paid for
    Side paidSide;
};

constexpr BattleProfile kYellowBattle{150, 6, 14, 100, 100,
                                      23, 297, 1, 6, 1, Side::Yellow};
constexpr BattleProfile kGreenBattle{170, 2, 10, 1000, -100,
                                     297, 23, -1, 1, 6, Side::Green};
constexpr const BattleProfile& battleProfile(Side side) { return side == Side::Yellow ? kYellowBattle : kGreenBattle; }

constexpr float kAimTop = 30.0f;
constexpr float kAimBottom = 140.0f;
// Columns from each side's first shell column to its marker column.
constexpr float kSlopeDivisor = 127.0f;
constexpr int kSweepTones = 10;
constexpr float kSweepToneTicks = 0.1f;

}  // namespace tarven
