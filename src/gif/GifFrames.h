#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Screen.h"

namespace tarven {

// One frame of an animated GIF, as an encoder takes it: a rectangle of the canvas in
// colour indices, row after row, with its own 256 colours.
struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    const std::uint8_t* indices = nullptr;  // width * height
    std::array<std::array<std::uint8_t, 3>, 256> colours{};
    int delay = 2;         // centiseconds
    int transparent = -1;  // the index that leaves the pixel as it was; -1: none
};

// What encodes the frames into a file: giflib on the desktop, the page's encoder in the
// browser. The first frame covers the whole canvas. False: the frame could not be written.
class GifFrameWriter {
public:
    virtual ~GifFrameWriter() = default;
    virtual bool write(const GifFrame& frame) = 0;
};

// What each frame of the game's animated picture draws: the 320 x 200 picture at 4:3,
// `scale` times 320 x 240, each frame with the game's 256 colours as its own colour table,
// only the part that changed drawn (the rest transparent), and a picture that repeats
// merged into the frame before it.
//
// A GIF cannot change the colour of pixels it does not draw again, and the twinkle changes
// the colours of the whole backdrop 250 times a second: drawn again at every frame, it would
// be most of the file. So what moves is drawn as it comes, and the twinkle's colours every
// kTwinkleCentiseconds.
class GifFrames {
public:
    GifFrames(GifFrameWriter& writer, int scale) : writer_(writer), scale_(scale) {}

    // The screen as it stands `centiseconds` after the clip's start, later than the last.
    void add(const Screen& screen, std::int64_t centiseconds);
    // The last frame, lasting until `centiseconds`; false when a frame could not be written.
    bool close(std::int64_t centiseconds);

    int width() const { return 320 * scale_; }
    int height() const { return 240 * scale_; }
    std::uint64_t frames() const { return frames_; }
    bool failed() const { return failed_; }

    static constexpr std::int64_t kTwinkleCentiseconds = 100;

private:
    using Rgb = std::array<std::uint32_t, kScreenWidth * kScreenHeight>;
    void write(std::int64_t delay);

    GifFrameWriter& writer_;
    int scale_;
    bool failed_ = false;
    std::optional<Screen> pending_;  // the frame whose length is not known yet
    Rgb pendingRgb_{};
    std::int64_t pendingStart_ = 0;
    bool pendingRecolours_ = true;  // it draws every pixel whose colour changed, not only those moved
    std::int64_t lastRecolour_ = 0;
    Rgb shown_{};  // what the frames written so far show
    IndexPixels shownIndex_{};
    bool shownAny_ = false;
    std::vector<std::uint8_t> indices_;
    std::uint64_t frames_ = 0;
};

}  // namespace tarven
