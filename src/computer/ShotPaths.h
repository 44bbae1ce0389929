#pragma once
#include <array>
#include <vector>

#include "battle/BattleProfile.h"
#include "model/GameState.h"

namespace tarven {

constexpr int kAims = static_cast<int>(kAimBottom - kAimTop) + 1;  // every whole aimY from top to bottom

struct ShellPoint {
    float x;
    float y;
};
using ShellPath = std::vector<ShellPoint>;  // every column the shell is drawn in, in order

// Where a side's shell flies for every aim: rehearsed once by the game's own aiming turn
// and flight on an empty field, so the computer aims by the very rule the shell obeys.
// The path depends on nothing but the side and the aim.
class ShotPaths {
public:
    static const ShotPaths& rehearsed();
    const ShellPath& path(Side side, int aimY) const;

private:
    ShotPaths();
    std::array<std::array<ShellPath, kAims>, 2> paths_;
};

// What a shot at `aimY` would do to the field as it stands.
struct ShotForecast {
    int enemyUnits = 0;
    int ownUnits = 0;
    float reward = 0.0f;      // money the shooter earns
    float enemyWorth = 0.0f;  // what the destroyed enemy units cost
    float ownWorth = 0.0f;
    bool enemyWipedOut = false;
};
ShotForecast forecastShot(const GameState& state, Side shooter, int aimY);

// How many of `shooter`'s aims would destroy a unit of `size` standing at (x, y).
int aimsThatHit(const GameState& state, Side shooter, UnitSize size, float x, float y);

}  // namespace tarven
