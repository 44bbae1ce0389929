#pragma once
#include <cstdint>
#include <vector>

#include "core/ProgramObserver.h"
#include "platform/Random.h"
#include "platform/Screen.h"
#include "stream/RecordingFormat.h"

namespace tarven {

// A point a replay can be taken up from without playing up to it: the program as it
// entered a phase, with the machine's screen and the game's random numbers then.
struct ReplaySnapshot {
    std::uint64_t place = 0;  // the polls read before it
    ProgramResume resume;
    Screen screen;
    Random random;
};

// Where a recorded game's turns and shop visits begin, each as the polls read before it:
// a replay that has read that many polls stands at its first picture. And the snapshots
// a jump starts from, a few seconds of the game apart at least.
struct ReplayMarks {
    std::uint64_t polls = 0;           // the whole recording's
    std::vector<std::uint64_t> shots;  // each side's turn of the battle: its aim, then its shot
    std::vector<std::uint64_t> shops;
    std::uint64_t banner = 0;  // where the game-over banner begins; 0: none
    std::vector<ReplaySnapshot> snapshots;
    // The last snapshot at or before `place`; nullptr: none, the start.
    const ReplaySnapshot* snapshotFor(std::uint64_t place) const;
};

// The fewest polls between two snapshots: 5 s of the game, 65 KB each.
constexpr std::uint64_t kSnapshotSpacing = 1250;

// Plays the recording through once on the headless machine, as fast as it goes, to find
// its marks and take its snapshots.
ReplayMarks markReplay(const Recording& recording);

}  // namespace tarven
