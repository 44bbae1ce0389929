#include "gif/GifFile.h"

#include <gif_lib.h>

#include <algorithm>
#include <vector>

namespace tarven {

namespace {

void rgbOf(const Screen& screen, std::array<std::uint32_t, kScreenWidth * kScreenHeight>& out) {
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        const Rgb6 c = screen.palette()[static_cast<std::size_t>(i)];
        colours[static_cast<std::size_t>(i)] = (std::uint32_t{c.red} << 12) | (std::uint32_t{c.green} << 6) | c.blue;
    }
    for (std::size_t p = 0; p < out.size(); ++p) out[p] = colours[screen.pixels()[p]];
}

}  // namespace

GifFile::~GifFile() {
    if (gif_ != nullptr) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

bool GifFile::fail(const std::string& what) {
    if (!failed_) error_ = what + " (" + GifErrorString(gif_ != nullptr ? gif_->Error : 0) + ")";
    failed_ = true;
    return false;
}

bool GifFile::open(const std::string& path, int scale) {
    scale_ = scale;
    int error = 0;
    gif_ = EGifOpenFileName(path.c_str(), false, &error);
    if (gif_ == nullptr) {
        error_ = "cannot write " + path + " (" + GifErrorString(error) + ")";
        failed_ = true;
        return false;
    }
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width(), height(), 8, 0, nullptr) == GIF_ERROR) return fail("cannot write " + path);
    // Loops for ever: the NETSCAPE2.0 application block, a count of 0.
    static const GifByteType kLoop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR || EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        return fail("cannot write " + path);
    }
    return true;
}

void GifFile::add(const Screen& screen, std::int64_t centiseconds) {
    if (failed_) return;
    const bool recolour = !pending_ || centiseconds - lastRecolour_ >= kTwinkleCentiseconds;
    if (pending_ && screen.pixels() == pending_->pixels() && (!recolour || screen.palette() == pending_->palette())) {
        return;  // the same picture, or one whose colours wait their turn: the frame goes on
    }
    if (pending_) write(centiseconds - pendingStart_);
    pending_ = screen;
    rgbOf(screen, pendingRgb_);
    pendingStart_ = centiseconds;
    pendingRecolours_ = recolour;
    if (recolour) lastRecolour_ = centiseconds;
}

bool GifFile::close(std::int64_t centiseconds) {
    if (pending_) write(std::max<std::int64_t>(centiseconds - pendingStart_, 2));
    pending_.reset();
    int error = 0;
    const int closed = gif_ != nullptr ? EGifCloseFile(gif_, &error) : GIF_OK;
    gif_ = nullptr;
    if (closed == GIF_ERROR && !failed_) {
        error_ = std::string("cannot finish the picture (") + GifErrorString(error) + ")";
        failed_ = true;
    }
    return !failed_;
}

void GifFile::write(std::int64_t delay) {
    const Screen& screen = *pending_;
    // The source pixels that look different from what is shown (or, between recolourings,
    // that show another colour index), and their bounds.
    const auto changed = [this, &screen](std::size_t p) {
        return pendingRecolours_ ? shown_[p] != pendingRgb_[p] : shownIndex_[p] != screen.pixels()[p];
    };
    int x0 = kScreenWidth, y0 = kScreenHeight, x1 = -1, y1 = -1;
    std::array<bool, 256> used{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::size_t p = static_cast<std::size_t>(y * kScreenWidth + x);
            if (shownAny_ && !changed(p)) continue;
            used[screen.pixels()[p]] = true;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    if (x1 < 0) return;  // nothing to show (a picture seen before, held meanwhile)
    // An index no changed pixel has stands for "as it was".
    int transparent = NO_TRANSPARENT_COLOR;
    if (shownAny_) {
        const auto free = std::find(used.begin(), used.end(), false);
        if (free != used.end()) transparent = static_cast<int>(free - used.begin());
    }
    // The output rows of the source rows y0..y1: each output row shows the source row its
    // centre falls in.
    const int rows = height();
    const auto sourceRow = [rows](int out) { return (2 * out + 1) * kScreenHeight / (2 * rows); };
    int top = 0;
    while (sourceRow(top) < y0) ++top;
    int bottom = top;
    while (bottom + 1 < rows && sourceRow(bottom + 1) <= y1) ++bottom;
    const int left = x0 * scale_, across = (x1 - x0 + 1) * scale_;

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(std::clamp<std::int64_t>(delay, 2, 65535));
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    std::array<GifColorType, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6 c = screen.palette()[i];
        colours[i] = {level6To8(c.red), level6To8(c.green), level6To8(c.blue)};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    const bool described = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_ERROR &&
                           EGifPutImageDesc(gif_, left, top, across, bottom - top + 1, false, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!described) {
        fail("cannot write a frame");
        return;
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(across));
    for (int out = top; out <= bottom; ++out) {
        const int y = sourceRow(out);
        for (int x = x0; x <= x1; ++x) {
            const std::size_t p = static_cast<std::size_t>(y * kScreenWidth + x);
            const bool same = transparent != NO_TRANSPARENT_COLOR && !changed(p);
            const GifPixelType index = same ? static_cast<GifPixelType>(transparent) : screen.pixels()[p];
            std::fill_n(line.begin() + (x - x0) * scale_, scale_, index);
        }
        if (EGifPutLine(gif_, line.data(), across) == GIF_ERROR) {
            fail("cannot write a frame");
            return;
        }
    }
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const std::size_t p = static_cast<std::size_t>(y * kScreenWidth + x);
            if (shownAny_ && !changed(p)) continue;
            shown_[p] = pendingRgb_[p];
            shownIndex_[p] = screen.pixels()[p];
        }
    }
    shownAny_ = true;
    ++frames_;
}

}  // namespace tarven
