#include "computer/ShotPaths.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "battle/Aiming.h"
#include "battle/ShotFlight.h"
#include "input/Bindings.h"

namespace tarven {

namespace {

// A machine with no screen that fires at once and notes where the shell is drawn: the
// shell's core is the one dot drawn in colour 13.
class Rehearsal final : public Platform {
public:
    explicit Rehearsal(Side side) : fireKey_(keyFor(Phase::Aiming, side, Action::Fire).value_or("")) {}
    ShellPath path;

    void setGraphicsMode() override {}
    void clearScreen() override {}
    void setDrawColor(int index) override { colour_ = index; }
    void drawLine(float, float, float, float) override {}
    void drawBox(float, float, float, float) override {}
    void fillBox(float, float, float, float) override {}
    void drawCircle(float x, float y, int radius) override {
        if (colour_ == kShellColour && radius == 0) path.push_back({x, y});
    }
    void setPaletteEntry(int, int) override {}
    void printAt(int, int, const std::string&) override {}
    std::string pollKey() override { return fireKey_; }
    void playTone(float, float) override {}
    void pauseOrKey(int) override {}
    void seedRandom() override {}
    float randomUnit() override { return 0.0f; }
    [[noreturn]] void endProgram() override { std::abort(); }

private:
    static constexpr int kShellColour = 13;
    std::string fireKey_;
    int colour_ = 0;
};

ShellPath rehearse(Side side, int aimY) {
    GameState field{};  // no unit anywhere
    field.side(side).hasSteadyAim = 1.0f;  // the turn starts where the aim is put
    field.side(side).aimY = static_cast<float>(aimY);
    Rehearsal machine(side);
    runAimingTurn(machine, field, side);
    flyShot(machine, field, side);
    return std::move(machine.path);
}

// No unit is hit farther than this from its centre column, heavy shell and all.
constexpr float kWidestHit = 6.0f;

int aimIndex(int aimY) { return aimY - static_cast<int>(kAimTop); }

struct FieldUnit {
    UnitSlot* unit;
    UnitSize size;
    int slot;
};

// Walks the path over the field as flyShot does: every alive unit under the shell at a
// column bursts, and a burst unit is not hit again.
template <typename OnHit>
void walk(GameState& field, Side shooter, const ShellPath& path, OnHit onHit) {
    std::vector<FieldUnit> alive;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        for (UnitSize size : kSizesSmallestFirst) {
            UnitSlot& unit = field.unit(size, slot);
            if (unit.alive == 1.0f) alive.push_back({&unit, size, slot});
        }
    }
    for (const ShellPoint& point : path) {
        field.shotX = point.x;
        field.shotY = point.y;
        for (const FieldUnit& u : alive) {
            if (std::fabs(u.unit->x - point.x) > kWidestHit || !isHit(field, *u.unit, u.size, shooter)) continue;
            u.unit->alive = 0.0f;
            onHit(u.size, u.slot);
        }
    }
}

}  // namespace

ShotPaths::ShotPaths() {
    for (Side side : kSides) {
        for (int aim = static_cast<int>(kAimTop); aim <= static_cast<int>(kAimBottom); ++aim) {
            paths_[static_cast<int>(side)][aimIndex(aim)] = rehearse(side, aim);
        }
    }
}

const ShotPaths& ShotPaths::rehearsed() {
    static const ShotPaths paths;
    return paths;
}

const ShellPath& ShotPaths::path(Side side, int aimY) const { return paths_[static_cast<int>(side)][aimIndex(aimY)]; }

ShotForecast forecastShot(const GameState& state, Side shooter, int aimY) {
    GameState field = state;
    ShotForecast forecast;
    const int enemyFirst = sideInfo(otherSide(shooter)).firstSlot;
    walk(field, shooter, ShotPaths::rehearsed().path(shooter, aimY), [&](UnitSize size, int slot) {
        const UnitSizeInfo& info = unitSizeInfo(size);
        if (slot >= enemyFirst && slot < enemyFirst + kSlotsPerSide) {
            ++forecast.enemyUnits;
            forecast.reward += info.rewardBase - state.missCount;
            forecast.enemyWorth += info.price;
        } else {
            ++forecast.ownUnits;
            forecast.ownWorth += info.price;
        }
    });
    forecast.enemyWipedOut = hasAliveUnit(state, otherSide(shooter)) && !hasAliveUnit(field, otherSide(shooter));
    return forecast;
}

int aimsThatHit(const GameState& state, Side shooter, UnitSize size, float x, float y) {
    GameState field{};
    field.side(shooter).hasHeavyShell = state.side(shooter).hasHeavyShell;
    const UnitSlot unit{x, y, 1.0f};
    // Every aim's shell visits the same columns in the same order: only those near the
    // unit can hit it.
    const ShellPath& columns = ShotPaths::rehearsed().path(shooter, static_cast<int>(kAimCentre));
    std::vector<std::size_t> near;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (std::fabs(columns[k].x - x) <= kWidestHit) near.push_back(k);
    }
    int hits = 0;
    for (int aim = static_cast<int>(kAimTop); aim <= static_cast<int>(kAimBottom); ++aim) {
        const ShellPath& path = ShotPaths::rehearsed().path(shooter, aim);
        for (std::size_t k : near) {
            field.shotX = path[k].x;
            field.shotY = path[k].y;
            if (isHit(field, unit, size, shooter)) {
                ++hits;
                break;
            }
        }
    }
    return hits;
}

}  // namespace tarven
