#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "gif/GifFrames.h"
#include "platform/Screen.h"

namespace tarven {

// The screens of the last ten seconds, at an animated GIF's pace, to make one of them on
// request (the page's "Save the last 10 seconds as a picture"). A screen comes at most every
// kFrameCentiseconds, and one whose pixels are the last one's only once a twinkle's recolouring
// is due, so it holds at most kMostScreens of them: 251 screens of 64,768 bytes, 16 MB,
// while the picture moves all along, far fewer while it stands.
class RecentScreens {
public:
    static constexpr std::int64_t kKeptCentiseconds = 1000;
    static constexpr std::int64_t kFrameCentiseconds = 4;  // a 25th of a second, as the desktop's clips
    static constexpr std::size_t kMostScreens = kKeptCentiseconds / kFrameCentiseconds + 1;

    // The screen shown at `centiseconds` of a clock that does not go back (one that does
    // starts the ten seconds anew).
    void keep(const Screen& screen, std::int64_t centiseconds);
    // The ten seconds up to `now` (or as much of them as was kept) into `frames`, from
    // their start; false when there is none, or a frame could not be written.
    bool replay(GifFrames& frames, std::int64_t now) const;
    // How long the clip up to `now` lasts.
    std::int64_t lasting(std::int64_t now) const;
    std::size_t size() const { return kept_.size(); }

private:
    struct Kept {
        Screen screen;
        std::int64_t at;
    };
    std::int64_t start(std::int64_t now) const;
    std::deque<Kept> kept_;
    std::int64_t next_ = 0;
};

}  // namespace tarven
