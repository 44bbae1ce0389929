#pragma once
#include <optional>
#include <string>

#include "core/ProgramObserver.h"
#include "headless/HeadlessMachine.h"
#include "platform/LogLine.h"
#include "session/SessionAsked.h"
#include "stream/RecordingFormat.h"

namespace tarven {

// The recorded game in the file at `path`, read; nothing, after one line to `log` saying
// why, when it cannot be. A recording of another version of the program is read with a
// line to `log`: it may not take the same course.
std::optional<Recording> readReplay(const std::string& path, const LogLine& log);

// How a recorded game replayed to its end: as its session says, and the digest of its last
// state (or of none, when it never began) and the machine's last screen.
struct ReplayedEnd {
    GameEnd end;
    std::uint64_t digest = 0;
};

// Replays `recording` on `machine` to its end, as fast as it goes and without tones, its
// program followed by `observer`'s listeners too.
ReplayedEnd replayToEnd(HeadlessMachine& machine, const Recording& recording, ProgramObserver& observer);
ReplayedEnd replayToEnd(const Recording& recording);

// Replays `recording` on the headless machine, as fast as it goes. What it says, for the
// program's stdout: on its last line, how many polls it read and the digest of the final
// state and screen (two replays that say the same line ended the same game on the same
// screen), after a line on a recording that ran out, if it did.
std::string replayHeadless(const Recording& recording);

}  // namespace tarven
