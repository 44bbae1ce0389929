/*
 * Picks a computer side's aim by forecasting the shot from every whole aim between the bounds,
 * then turns the choice into keys one at a time. Strength decides whether the best shot is used as
 * found, blurred a little, or replaced by a random shot that hits some enemy. The key counts break
 * ties between equal shots and tell when going through the centre is quicker.
 */
#include "computer/AimChoice.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "battle/BattleProfile.h"
#include "computer/ShotPaths.h"

namespace tarven {

namespace {

constexpr int kTop = static_cast<int>(kAimTop);
constexpr int kBottom = static_cast<int>(kAimBottom);
constexpr int kCentre = static_cast<int>(kAimCentre);

// Keys from one aim to another by steps of 10 and 1, overshooting where that is shorter.
int keysBetween(int from, int to) {
    // For 28 the plain way takes 2 + 8 = 10 keys, overshooting to 30 and coming back 3 + 2 = 5.
    const int d = std::abs(to - from);
    return std::min(d / 10 + d % 10, d / 10 + 1 + (10 - d % 10));
}

int keysFrom(int from, int to) { return std::min(keysBetween(from, to), 1 + keysBetween(kCentre, to)); }

float worth(const ShotForecast& f) {
    // Own units lost cost more than they are worth: they pay nothing and leave the side
    // nearer to a wipe-out.
    return f.reward + f.enemyWorth + (f.enemyWipedOut ? 40.0f : 0.0f) - 1.5f * f.ownWorth - 5.0f * f.ownUnits;
}

int bestAim(const GameState& state, Side side) {
    // Without steady aim the turn begins at the centre, whatever aimY still holds.
    const int from = static_cast<int>(state.side(side).hasSteadyAim == 1.0f ? state.side(side).aimY : kAimCentre);
    int best = kCentre;
    float bestWorth = -1e9f;
    for (int aim = kTop; aim <= kBottom; ++aim) {
        const float w = worth(forecastShot(state, side, aim));
        // Of equal shots, the one with the fewest keys.
        if (w > bestWorth || (w == bestWorth && keysFrom(from, aim) < keysFrom(from, best))) {
            best = aim;
            bestWorth = w;
        }
    }
    return best;
}

// Own losses are not weighed here, and with no enemy in reach any aim will do.
int anyEnemyAim(const GameState& state, Side side, Dice& dice) {
    std::vector<int> hitting;
    for (int aim = kTop; aim <= kBottom; ++aim) {
        if (forecastShot(state, side, aim).enemyUnits > 0) hitting.push_back(aim);
    }
    if (hitting.empty()) return dice.between(kTop, kBottom);
    return hitting[static_cast<std::size_t>(dice.below(static_cast<int>(hitting.size())))];
}

}  // namespace

int chooseAim(const GameState& state, Side side, Strength strength, Dice& dice) {
    switch (strength) {
        case Strength::Hard: return bestAim(state, side);
        case Strength::Normal: return std::clamp(bestAim(state, side) + dice.wobble(2.0), kTop, kBottom);
        case Strength::Easy: return std::clamp(anyEnemyAim(state, side, dice) + dice.wobble(7.0), kTop, kBottom);
    }
    return kCentre;
}

std::optional<Action> aimStep(int aimY, int target) {
    if (aimY == target) return std::nullopt;
    // From 40 to 88 with the centre at 85, Centre and three single steps take 4 keys against 7.
    if (aimY != kCentre && 1 + keysBetween(kCentre, target) < keysBetween(aimY, target)) return Action::Centre;
    const int d = target - aimY;
    // A remainder of 6 is quicker by ten and back (5 keys); a remainder of 5 is not (6 against 5).
    const bool byTen = std::abs(d) >= 10 || std::abs(d) % 10 > 5;
    if (d < 0) return byTen ? Action::Up10 : Action::Up;
    return byTen ? Action::Down10 : Action::Down;
}

}  // namespace tarven
