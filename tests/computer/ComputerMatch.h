#pragma once
#include <cstdint>
#include <optional>

#include "computer/ComputerPlayer.h"

namespace tarven {

struct MatchResult {
    std::optional<Side> winner;  // none when the game reached no banner within its bound
    int battles = 0;
    ComputerStats yellow;
    ComputerStats green;
};

// One whole game on the headless machine, the computer at `yellow` against the computer
// at `green`, keys at every poll; the game's seed and the players' seed are both `seed`.
// A game in which neither side ever spends its last 10 can go on for good: it stops
// after `maxPolls` polls.
MatchResult playMatch(Strength yellow, Strength green, std::uint64_t seed, std::uint64_t maxPolls = 200000);

}  // namespace tarven
