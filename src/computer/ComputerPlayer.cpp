#include "computer/ComputerPlayer.h"

#include "computer/AimChoice.h"
#include "computer/ShopPlan.h"
#include "computer/ShotPaths.h"
#include "input/Bindings.h"

namespace tarven {

namespace {

// Shop rows and ShopItem values share one numbering, so an item's value is also the row to walk
// to.
constexpr float kReadyRow = static_cast<float>(ShopItem::Ready);

bool isMove(Action action) {
    return action == Action::Up || action == Action::Down || action == Action::Left || action == Action::Right ||
           action == Action::Up10 || action == Action::Down10;
}

// A shot that bursts no enemy unit where one two aim steps away, or nearer, would.
bool isNearMiss(const GameState& state, Side side, int aim) {
    if (forecastShot(state, side, aim).enemyUnits > 0) return false;
    for (int off : {-2, -1, 1, 2}) {
        const int near = aim + off;
        if (near >= static_cast<int>(kAimTop) && near <= static_cast<int>(kAimBottom) &&
            forecastShot(state, side, near).enemyUnits > 0) {
            return true;
        }
    }
    return false;
}

bool isMine(const ProgramPhase& phase, Side side) {
    switch (phase.phase) {
        // Both sides shop during the same phase, so the phase's side does not matter here.
        case Phase::Shop: return true;
        case Phase::Placement:
        case Phase::Aiming: return phase.side == side;
        case Phase::Flight:
        case Phase::Banner: return false;
    }
    return false;
}

}  // namespace

ComputerPlayer::ComputerPlayer(Side side, Strength strength, Pace pace, std::uint64_t seed)
    : side_(side), strength_(strength), pace_(pace), dice_(seed) {}

void ComputerPlayer::look(std::uint64_t poll, const GameState& state, const ProgramPhase& phase) {
    // seen_ starts empty and so differs from any phase, which makes the very first look begin a
    // turn.
    if (seen_ != phase) begin(poll, state, phase);
}

std::optional<std::string> ComputerPlayer::keyAt(std::uint64_t poll, const GameState& state,
                                                 const ProgramPhase& phase) {
    // The quiet time is tested before wanted(), which can itself drop purchases or start a new
    // pause.
    if (!isMine(phase, side_) || poll < quietUntil_) return std::nullopt;
    const std::optional<Action> action = wanted(poll, state, phase.phase);
    if (!action || poll < earliestFor(*action)) return std::nullopt;
    std::optional<std::string> key = keyFor(phase.phase, side_, *action);
    if (key) pressed(poll, state, *action);
    return key;
}

void ComputerPlayer::begin(std::uint64_t poll, const GameState& state, const ProgramPhase& phase) {
    if (enemyUnitsAtFire_) {
        // The shot has flown since: did it burst an enemy unit?
        if (enemyUnitsAlive(state) < *enemyUnitsAtFire_) ++stats_.shotsThatHit;
        enemyUnitsAtFire_.reset();
    }
    seen_ = phase;
    lastAction_.reset();
    if (!isMine(phase, side_)) return;
    quietUntil_ = poll + static_cast<std::uint64_t>(pace_.thinkPolls + dice_.below(pace_.thinkJitterPolls + 1));
    switch (phase.phase) {
        case Phase::Shop: shopping_ = planShopping(state.side(side_), strength_); break;
        case Phase::Placement:
            placing_ = planPlacement(state, side_, strength_, dice_);
            movingUnit_ = movingUnit(state, placing_);
            break;
        case Phase::Aiming: aimTarget_ = chooseAim(state, side_, strength_, dice_); break;
        case Phase::Flight:
        case Phase::Banner: break;
    }
}

std::optional<Action> ComputerPlayer::wanted(std::uint64_t poll, const GameState& state, Phase stage) {
    switch (stage) {
        case Phase::Shop: return shopAction(state);
        case Phase::Placement: return placementAction(poll, state);
        case Phase::Aiming: return aimAction(state);
        case Phase::Flight:
        case Phase::Banner: break;
    }
    return std::nullopt;
}

std::optional<Action> ComputerPlayer::shopAction(const GameState& state) {
    const SideState& me = state.side(side_);
    // A purchase the plan no longer allows (the money went on something else) is dropped.
    while (!shopping_.empty() && !canBuy(me, shopping_.front())) shopping_.erase(shopping_.begin());
    const float target = shopping_.empty() ? kReadyRow : static_cast<float>(shopping_.front());
    if (me.shopRow < target) return Action::Down;
    if (me.shopRow > target) return Action::Up;
    if (target != kReadyRow) return Action::Buy;
    // On Ready, the buy key starts the battle once the other side is there too; a person
    // presses it.
    if (startsBattle_ && state.side(otherSide(side_)).shopRow == kReadyRow) return Action::Buy;
    return std::nullopt;
}

std::optional<Action> ComputerPlayer::placementAction(std::uint64_t poll, const GameState& state) {
    const int moving = movingUnit(state, placing_);
    if (moving < 0) return std::nullopt;
    // A drop shows up here as a new index, because movingUnit skips units that are alive.
    if (moving != movingUnit_) {
        // The next unit: a moment to look at it first.
        movingUnit_ = moving;
        quietUntil_ = poll + static_cast<std::uint64_t>(pace_.nextUnitPolls);
        // Forgetting the last key leaves the pause just set as the only wait.
        lastAction_.reset();
        return std::nullopt;
    }
    const PlacedUnit& goal = placing_[static_cast<std::size_t>(moving)];
    const UnitSlot& unit = state.unit(goal.size, goal.slot);
    // Columns are settled before rows. A unit at (40, 60) bound for (43, 58) gets Right three
    // times, Up twice, then Drop, if each key moves it by one.
    const auto x = static_cast<int>(unit.x), y = static_cast<int>(unit.y);
    if (x > goal.x) return Action::Left;
    if (x < goal.x) return Action::Right;
    if (y > goal.y) return Action::Up;
    if (y < goal.y) return Action::Down;
    return Action::Drop;
}

std::optional<Action> ComputerPlayer::aimAction(const GameState& state) const {
    const std::optional<Action> step = aimStep(static_cast<int>(state.side(side_).aimY), aimTarget_);
    // No step left means the aim is on target.
    return step ? step : Action::Fire;
}

// A held movement key repeats quickly; any other key, and every buy, drop or fire, is a
// tap of its own.
std::uint64_t ComputerPlayer::earliestFor(Action action) const {
    // The first key of a turn or unit has no earlier key to keep its distance from.
    if (!lastAction_) return 0;
    const bool repeat = isMove(action) && action == *lastAction_;
    // After a key at poll 100, with a repeat of 3 and a tap of 10, the same movement key may come
    // at 103 and any other at 110.
    return lastKeyAt_ + static_cast<std::uint64_t>(repeat ? pace_.repeatPolls : pace_.tapPolls);
}

void ComputerPlayer::pressed(std::uint64_t poll, const GameState& state, Action action) {
    lastAction_ = action;
    lastKeyAt_ = poll;
    if (action == Action::Buy && !shopping_.empty()) shopping_.erase(shopping_.begin());
    if (action == Action::Fire) {
        ++stats_.shots;
        enemyUnitsAtFire_ = enemyUnitsAlive(state);
        if (isNearMiss(state, side_, static_cast<int>(state.side(side_).aimY))) ++stats_.nearMisses;
    }
}

int ComputerPlayer::enemyUnitsAlive(const GameState& state) const {
    const int first = sideInfo(otherSide(side_)).firstSlot;
    int alive = 0;
    for (int slot = first; slot < first + kSlotsPerSide; ++slot) {
        for (UnitSize size : kSizesSmallestFirst) alive += state.unit(size, slot).alive == 1.0f ? 1 : 0;
    }
    return alive;
}

}  // namespace tarven
