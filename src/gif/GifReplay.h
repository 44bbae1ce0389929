#pragma once
#include <optional>
#include <string>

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
// 25th of a second: what browsers show of a GIF without slowing it). Says on stdout what
// it wrote; a file it cannot write is one line on stderr. The exit status.
int replayToGif(const Recording& recording, const GifClip& clip);

}  // namespace tarven
