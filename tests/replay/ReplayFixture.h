#pragma once
#include <cstdint>
#include <string>

#include "stream/RecordingFormat.h"

namespace tarven::test {

// A whole game the computer plays against itself at a person's pace, recorded: many
// shots and shop visits, and a banner that Space ends.
Recording computerGame(std::uint64_t seed, int thinkPolls);

// A kept game of tests/replays, read.
Recording keptGame(const std::string& name);

}  // namespace tarven::test
