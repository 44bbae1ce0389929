#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "gif/GifFrames.h"
#include "platform/Screen.h"

struct GifFileType;

namespace tarven {

// An animated GIF of the game's picture in a file, its frames (GifFrames) encoded by giflib
// as they come. It loops for ever.
class GifFile final : private GifFrameWriter {
public:
    GifFile() = default;
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    ~GifFile() override;

    // False, with error() telling why, when the file cannot be made.
    bool open(const std::string& path, int scale);
    // The screen as it stands `centiseconds` after the clip's start, later than the last.
    void add(const Screen& screen, std::int64_t centiseconds) {
        if (!failed_ && frames_) frames_->add(screen, centiseconds);
    }
    // The last frame, lasting until `centiseconds`; false when the file could not be written whole.
    bool close(std::int64_t centiseconds);

    const std::string& error() const { return error_; }
    int width() const { return 320 * scale_; }
    int height() const { return 240 * scale_; }
    std::uint64_t frames() const { return frames_ ? frames_->frames() : 0; }

private:
    bool write(const GifFrame& frame) override;
    bool fail(const std::string& what);

    GifFileType* gif_ = nullptr;
    int scale_ = 2;
    std::optional<GifFrames> frames_;
    bool failed_ = false;
    std::string error_;
};

}  // namespace tarven
