#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Screen.h"

struct GifFileType;

namespace tarven {

// An animated GIF of the game's picture, written by giflib as the frames come: the 320 x 200
// picture at 4:3, `scale` times 320 x 240, each frame with the game's 256 colours as its own
// colour table, only the part that changed written (the rest transparent), and a picture
// that repeats merged into the frame before it. It loops for ever.
//
// A GIF cannot change the colour of pixels it does not draw again, and the twinkle changes
// the colours of the whole backdrop 250 times a second: drawn again at every frame, it would
// be most of the file. So what moves is drawn as it comes, and the twinkle's colours every
// kTwinkleCentiseconds.
class GifFile {
public:
    GifFile() = default;
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    ~GifFile();

    // False, with error() telling why, when the file cannot be made.
    bool open(const std::string& path, int scale);
    // The screen as it stands `centiseconds` after the clip's start, later than the last.
    void add(const Screen& screen, std::int64_t centiseconds);
    // The last frame, lasting until `centiseconds`; false when the file could not be written whole.
    bool close(std::int64_t centiseconds);

    const std::string& error() const { return error_; }
    int width() const { return 320 * scale_; }
    int height() const { return 240 * scale_; }
    std::uint64_t frames() const { return frames_; }

private:
    using Rgb = std::array<std::uint32_t, kScreenWidth * kScreenHeight>;
    static constexpr std::int64_t kTwinkleCentiseconds = 100;
    void write(std::int64_t delay);
    bool fail(const std::string& what);

    GifFileType* gif_ = nullptr;
    int scale_ = 2;
    bool failed_ = false;
    std::string error_;
    std::optional<Screen> pending_;  // the frame whose length is not known yet
    Rgb pendingRgb_{};
    std::int64_t pendingStart_ = 0;
    bool pendingRecolours_ = true;  // it draws every pixel whose colour changed, not only those moved
    std::int64_t lastRecolour_ = 0;
    Rgb shown_{};  // what the frames written so far show
    IndexPixels shownIndex_{};
    bool shownAny_ = false;
    std::uint64_t frames_ = 0;
};

}  // namespace tarven
