#pragma once
#include <optional>
#include <string>

#include "commandline/Exit.h"
#include "stream/RecordingFormat.h"

namespace tarven {

struct GifClip {
    std::string path;
    int scale = 2;               // 640 x 480
    std::optional<int> from;     // seconds of the game's time (the polls read, 250 a second)
    std::optional<int> to;
};

// Replays `recording` on the headless machine and writes the part of it the clip asks for
// as an animated GIF at the game's own pace, a frame every 4 centiseconds at most (a
// 25th of a second: what browsers show of a GIF without slowing it). How the program
// ends, for its main to say: what it wrote on stdout, or a file it cannot write (a clip
// past the game's end) in one line on stderr.
Exit replayToGif(const Recording& recording, const GifClip& clip);

}  // namespace tarven
