#pragma once
#include <cstdint>
#include <vector>

#include "recording/RecordingFormat.h"

namespace tarven {

// Where a recorded game's turns and shop visits begin, each as the polls read before it:
// a replay that has read that many polls stands at its first picture.
struct ReplayMarks {
    std::uint64_t polls = 0;           // the whole recording's
    std::vector<std::uint64_t> shots;  // each side's turn of the battle: its aim, then its shot
    std::vector<std::uint64_t> shops;
    std::uint64_t banner = 0;          // where the game-over banner begins; 0: none
};

// Plays the recording through once on the headless machine, as fast as it goes, to find
// its marks.
ReplayMarks markReplay(const Recording& recording);

}  // namespace tarven
