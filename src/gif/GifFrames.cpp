/*
 * Turns a run of screens into cropped, scaled GIF frames. A screen is held as pending until a
 * different one arrives, because only then is its duration known. Writing compares the pending
 * screen with a record of what earlier frames left on the canvas, sends the changed rectangle to
 * the writer, and updates the record once that succeeds. After a failed write, nothing more is
 * taken or sent.
 */
#include "gif/GifFrames.h"

#include <algorithm>

namespace tarven {

namespace {

// Resolves each pixel through the palette into one number of 18 bits, so that colours compare
// equal whatever index they come from. Red 63, green 0, blue 1 gives 63 * 4096 + 1 = 258049.
void rgbOf(const Screen& screen, std::array<std::uint32_t, kScreenWidth * kScreenHeight>& out) {
    std::array<std::uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) {
        const Rgb6 c = screen.palette()[static_cast<std::size_t>(i)];
        colours[static_cast<std::size_t>(i)] = (std::uint32_t{c.red} << 12) | (std::uint32_t{c.green} << 6) | c.blue;
    }
    for (std::size_t p = 0; p < out.size(); ++p) out[p] = colours[screen.pixels()[p]];
}

}  // namespace

void GifFrames::add(const Screen& screen, std::int64_t centiseconds) {
    if (failed_) return;
    // With the last recolouring at 0, a change of palette alone at 99 is passed over, and at 100
    // it starts a new frame.
    const bool recolour = !pending_ || centiseconds - lastRecolour_ >= kTwinkleCentiseconds;
    if (pending_ && screen.pixels() == pending_->pixels() && (!recolour || screen.palette() == pending_->palette())) {
        return;  // the same picture, or one whose colours wait their turn: the frame goes on
    }
    // Has to run before the assignments below, as it reads the old pending screen, its colours and
    // its recolour flag.
    if (pending_) write(centiseconds - pendingStart_);
    pending_ = screen;
    rgbOf(screen, pendingRgb_);
    pendingStart_ = centiseconds;
    pendingRecolours_ = recolour;
    if (recolour) lastRecolour_ = centiseconds;
}

bool GifFrames::close(std::int64_t centiseconds) {
    // A close at the very start time of the pending frame still gives it 2 centiseconds.
    if (pending_ && !failed_) write(std::max<std::int64_t>(centiseconds - pendingStart_, 2));
    pending_.reset();
    return !failed_;
}

void GifFrames::write(std::int64_t delay) {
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
    GifFrame frame;
    if (shownAny_) {
        // Takes the lowest such index; when the changed pixels use all 256, transparent stays -1
        // and the whole rectangle is drawn.
        const auto free = std::find(used.begin(), used.end(), false);
        if (free != used.end()) frame.transparent = static_cast<int>(free - used.begin());
    }
    // The output rows of the source rows y0..y1: each output row shows the source row its
    // centre falls in.
    const int rows = height();
    const auto sourceRow = [rows](int out) { return (2 * out + 1) * kScreenHeight / (2 * rows); };
    // At scale 2 there are 480 rows for 200: rows 0-1 show source row 0, rows 2-4 row 1. A change
    // in source row 1 alone gives top 2, bottom 4 and height 3.
    int top = 0;
    while (sourceRow(top) < y0) ++top;
    int bottom = top;
    while (bottom + 1 < rows && sourceRow(bottom + 1) <= y1) ++bottom;
    const int across = (x1 - x0 + 1) * scale_;

    frame.left = x0 * scale_;
    frame.top = top;
    frame.width = across;
    frame.height = bottom - top + 1;
    // The delay field of a GIF is 16 bits wide, hence the upper bound.
    frame.delay = static_cast<int>(std::clamp<std::int64_t>(delay, 2, 65535));
    for (std::size_t i = 0; i < frame.colours.size(); ++i) {
        const Rgb6 c = screen.palette()[i];
        frame.colours[i] = {level6To8(c.red), level6To8(c.green), level6To8(c.blue)};
    }
    indices_.resize(static_cast<std::size_t>(across) * static_cast<std::size_t>(frame.height));
    auto line = indices_.begin();
    for (int out = top; out <= bottom; ++out) {
        const int y = sourceRow(out);
        for (int x = x0; x <= x1; ++x) {
            const std::size_t p = static_cast<std::size_t>(y * kScreenWidth + x);
            const bool same = frame.transparent >= 0 && !changed(p);
            const std::uint8_t index = same ? static_cast<std::uint8_t>(frame.transparent) : screen.pixels()[p];
            // fill_n returns the position after the run, so the rows follow one another without
            // gaps.
            line = std::fill_n(line, scale_, index);
        }
    }
    frame.indices = indices_.data();
    if (!writer_.write(frame)) {
        failed_ = true;
        return;
    }
    // Records only what was drawn. A pixel left out between recolourings keeps its old colour
    // here, so the next recolouring still finds it changed.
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
