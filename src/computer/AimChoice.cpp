#include "computer/AimChoice.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "battle/BattleProfile.h"
#include "computer/ShotPaths.h"
#include "computer/Skill.h"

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

struct AimRun {
    int first;
    int last;
    int middle() const { return (first + last) / 2; }
    int width() const { return last - first + 1; }
};

// The runs of neighbouring aims for which `good` holds: each is a unit, or a few in one
// line, seen from the shooter's edge.
template <typename Good>
std::vector<AimRun> runsOf(Good good) {
    std::vector<AimRun> runs;
    for (int aim = kTop; aim <= kBottom; ++aim) {
        if (!good(aim)) continue;
        if (!runs.empty() && runs.back().last == aim - 1) runs.back().last = aim;
        else runs.push_back({aim, aim});
    }
    return runs;
}

// The middle of the widest run of the shots that do the most for the side: a player
// aims at a unit's centre, where a slip of the hand still hits. Of equal runs, the one
// the fewest keys away.
int bestAim(const GameState& state, Side side) {
    const int from = static_cast<int>(state.side(side).hasSteadyAim == 1.0f ? state.side(side).aimY : kAimCentre);
    std::vector<float> worths;
    for (int aim = kTop; aim <= kBottom; ++aim) worths.push_back(worth(forecastShot(state, side, aim)));
    const float most = *std::max_element(worths.begin(), worths.end());
    const std::vector<AimRun> runs = runsOf([&](int aim) { return worths[static_cast<std::size_t>(aim - kTop)] == most; });
    const AimRun* best = &runs.front();
    for (const AimRun& run : runs) {
        if (run.width() > best->width() ||
            (run.width() == best->width() && keysFrom(from, run.middle()) < keysFrom(from, best->middle()))) {
            best = &run;
        }
    }
    return best->middle();
}

// The middle of any enemy unit's aims, its own units never looked at.
int anyEnemyAim(const GameState& state, Side side, Dice& dice) {
    const std::vector<AimRun> runs = runsOf([&](int aim) { return forecastShot(state, side, aim).enemyUnits > 0; });
    if (runs.empty()) return dice.between(kTop, kBottom);
    return runs[static_cast<std::size_t>(dice.below(static_cast<int>(runs.size())))].middle();
}

}  // namespace

int chooseAim(const GameState& state, Side side, Strength strength, Dice& dice) {
    const Skill& skill = skillOf(strength);
    const int meant = skill.targeting == Targeting::Best ? bestAim(state, side) : anyEnemyAim(state, side, dice);
    return std::clamp(meant + dice.wobble(skill.aimSpread), kTop, kBottom);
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
