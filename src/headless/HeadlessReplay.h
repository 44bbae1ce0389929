#pragma once
#include <optional>
#include <string>

#include "stream/RecordingFormat.h"

namespace tarven {

// The recorded game in the file at `path`, read; nothing, after one line on stderr, when
// it cannot be. A recording of another version of the program is read with a warning:
// it may not take the same course.
std::optional<Recording> readReplay(const std::string& path);

// Replays `recording` on the headless machine, as fast as it goes, and prints on its last
// line how many polls it read and the digest of the final state and screen: two replays
// that print the same line ended the same game on the same screen. The exit status.
int replayHeadless(const Recording& recording);

}  // namespace tarven
