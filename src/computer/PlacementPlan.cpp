/*
 * Plans where a side's units go by drawing random spots near the cursor's start point and keeping
 * the cheapest for each unit. The cost adds up crowding, blocking the side's own shells, cursor
 * travel and, for hidden placing, the aims that reach the spot. Units are planned one after
 * another, each weighed against those already planned, and movingUnit() later reads progress
 * through that same order from the state.
 */
#include "computer/PlacementPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/BattleProfile.h"
#include "computer/ShotPaths.h"
#include "computer/Skill.h"
#include "placement/Placement.h"

namespace tarven {

namespace {

constexpr int kFarthestTravel = 90;  // keys from the start point: a few seconds at a held key's pace
constexpr float kSteepest = (kAimBottom - kAimCentre) / kSlopeDivisor;

struct Spot {
    int x;
    int y;
};

// Clamping moves a draw beyond the side's area onto its border, so border spots come up more often
// than inner ones.
Spot randomSpot(const PlacementProfile& profile, Dice& dice, int reachX, int reachY) {
    const int startX = static_cast<int>(profile.startX), startY = static_cast<int>(kPlacementStartY);
    const int x = std::clamp(startX + dice.between(-reachX, reachX), static_cast<int>(profile.minX),
                             static_cast<int>(profile.maxX));
    const int y = std::clamp(startY + dice.between(-reachY, reachY), static_cast<int>(kPlacementMinY),
                             static_cast<int>(kPlacementMaxY));
    return {x, y};
}

// One key moves along one axis, so the distances add: 60 across and 40 down make 100 keys, over
// kFarthestTravel.
int travel(const PlacementProfile& profile, Spot spot) {
    return std::abs(spot.x - static_cast<int>(profile.startX)) + std::abs(spot.y - static_cast<int>(kPlacementStartY));
}

// With nothing placed yet the huge start value comes back, and cost() then counts no crowding.
float nearestOther(const std::vector<PlacedUnit>& placed, Spot spot) {
    float nearest = 1e9f;
    for (const PlacedUnit& u : placed) {
        nearest = std::min(nearest, std::hypot(static_cast<float>(u.x - spot.x), static_cast<float>(u.y - spot.y)));
    }
    return nearest;
}

// Own shells all leave from the side's edge at the middle height and fan out: a unit in
// that fan blocks some of them, the more the nearer it stands to the edge.
float inOwnFan(Side side, UnitSize size, Spot spot) {
    const float fromEdge = std::fabs(static_cast<float>(spot.x) - battleProfile(side).firstColumn) + 1.0f;
    const float half = unitSizeInfo(size).hitHalf;
    const bool inFan = std::fabs(static_cast<float>(spot.y) - kAimCentre) < fromEdge * kSteepest + half;
    // At this distance neighbouring aims lie fromEdge / kSlopeDivisor rows apart, so this is about
    // how many of them the unit's height covers; twice the distance halves it. The 1 added to
    // fromEdge keeps the divisor above zero.
    return inFan ? 2.0f * half * kSlopeDivisor / fromEdge : 0.0f;
}

// Lower is better.
float cost(const GameState& state, Side side, const Skill& skill, const std::vector<PlacedUnit>& placed, UnitSize size,
           Spot spot) {
    const PlacementProfile& profile = placementProfile(side);
    // Neighbours count only within 30: one 12 away adds 18.
    const float crowding = std::max(0.0f, 30.0f - nearestOther(placed, spot));
    float c = crowding + inOwnFan(side, size, spot) + 0.05f * static_cast<float>(travel(profile, spot));
    if (skill.placing == Placing::Hidden) {
        const float x = static_cast<float>(spot.x), y = static_cast<float>(spot.y);
        // An enemy aim weighs three times an own one: 4 enemy and 6 own aims add 6 + 3 = 9.
        c += 1.5f * static_cast<float>(aimsThatHit(state, otherSide(side), size, x, y)) +
             0.5f * static_cast<float>(aimsThatHit(state, side, size, x, y));
    }
    return c;
}

Spot bestSpot(const GameState& state, Side side, const Skill& skill, const std::vector<PlacedUnit>& placed,
              UnitSize size, Dice& dice) {
    const PlacementProfile& profile = placementProfile(side);
    const int candidates = skill.spotsWeighed;
    Spot best{};
    float bestCost = 1e9f;
    for (int k = 0; k < candidates; ++k) {
        Spot spot = randomSpot(profile, dice, 70, 55);
        // Skipped before the costly scoring, yet the draw still counts as one of the candidates.
        if (travel(profile, spot) > kFarthestTravel) continue;
        const float c = cost(state, side, skill, placed, size, spot);
        if (c < bestCost) {
            best = spot;
            bestCost = c;
        }
    }
    // No candidate was near enough: take one unscored draw, at most 20 + 20 keys from the start.
    if (bestCost == 1e9f) best = randomSpot(profile, dice, 20, 20);
    return best;
}

}  // namespace

std::vector<PlacedUnit> planPlacement(const GameState& state, Side side, Strength strength, Dice& dice) {
    const Skill& skill = skillOf(strength);
    std::vector<PlacedUnit> plan;
    const int first = sideInfo(side).firstSlot;
    for (UnitSize size : kSizesSmallestFirst) {
        // Slots restart at `first` for each size, since a unit is found by size and slot together.
        const auto count = static_cast<int>(state.side(side).stockOf(size));
        for (int slot = first; slot < first + count; ++slot) {
            const Spot spot = bestSpot(state, side, skill, plan, size, dice);
            plan.push_back({size, slot, spot.x, spot.y});
        }
    }
    return plan;
}

// Any unit not alive counts as still to drop, even one burst in battle, so the answer holds only
// during placement.
int movingUnit(const GameState& state, const std::vector<PlacedUnit>& plan) {
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (state.unit(plan[i].size, plan[i].slot).alive != 1.0f) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace tarven
