#pragma once
#include <cstdint>
#include <optional>

#include "computer/ComputerPlayer.h"

namespace tarven {

struct MatchResult {
    std::optional<Side> winner;  // none when the game reached no banner within its bound
    int battles = 0;
    std::uint64_t polls = 0;
    double seconds = 0.0;  // the game's own clock: its waits, with the keys at once
    ComputerStats yellow;
    ComputerStats green;
};

// One whole game on the headless machine, the computer at `yellow` against the computer
// at `green`, keys at every poll unless another pace is given; the game's seed and the players' seed are both `seed`.
// A game that goes on too long, as one between two sides that never spend their last 10
// would, stops after `maxPolls` polls.
constexpr std::uint64_t kMatchPollLimit = 200000;
MatchResult playMatch(Strength yellow, Strength green, std::uint64_t seed, std::uint64_t maxPolls = kMatchPollLimit,
                      Pace pace = Pace::instant());

}  // namespace tarven
