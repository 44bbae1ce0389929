#include "web/CardScreen.h"

#include <algorithm>
#include <cstring>

namespace tarven {

static_assert(kScreenWidth % CardScreen::kStripWidth == 0, "the strips cover the screen's columns");

namespace {

// `rect` grown to cover `other` too; an empty rect covers nothing.
void cover(PixelRect& rect, const PixelRect& other) {
    if (other.width == 0) return;
    if (rect.width == 0) {
        rect = other;
        return;
    }
    const int right = std::max(rect.x + rect.width, other.x + other.width);
    const int bottom = std::max(rect.y + rect.height, other.y + other.height);
    rect.x = std::min(rect.x, other.x);
    rect.y = std::min(rect.y, other.y);
    rect.width = right - rect.x;
    rect.height = bottom - rect.y;
}

}  // namespace

bool CardScreen::show(const Screen& screen) {
    std::array<std::uint8_t, kPaletteBytes> palette;
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb6& c = screen.palette()[i];
        palette[3 * i] = level6To8(c.red);
        palette[3 * i + 1] = level6To8(c.green);
        palette[3 * i + 2] = level6To8(c.blue);
    }
    bool changed = false;
    if (palette != palette_) {
        palette_ = palette;
        paletteChanged_ = true;
        changed = true;
    }

    const std::uint8_t* now = screen.pixels().data();
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        // Most frames repaint nothing: one comparison settles a whole row.
        if (std::memcmp(now + row, indices_.data() + row, kScreenWidth) == 0) continue;
        for (int strip = 0; strip < kStrips; ++strip) {
            const std::size_t begin = row + static_cast<std::size_t>(strip * kStripWidth);
            if (std::memcmp(now + begin, indices_.data() + begin, kStripWidth) == 0) continue;
            int first = 0, last = kStripWidth - 1;
            while (now[begin + first] == indices_[begin + first]) ++first;
            while (now[begin + last] == indices_[begin + last]) --last;
            std::memcpy(indices_.data() + begin + first, now + begin + first, static_cast<std::size_t>(last - first + 1));
            cover(strips_[strip], {strip * kStripWidth + first, y, last - first + 1, 1});
            changed = true;
        }
    }
    return changed;
}

void CardScreen::invalidate() {
    for (int strip = 0; strip < kStrips; ++strip) strips_[strip] = {strip * kStripWidth, 0, kStripWidth, kScreenHeight};
    paletteChanged_ = true;
}

CardScreen::Changes CardScreen::take() {
    Changes taken;
    taken.palette = paletteChanged_;
    paletteChanged_ = false;
    // Strips side by side with changes in both go up as one rectangle.
    bool joining = false;
    for (PixelRect& strip : strips_) {
        if (strip.width == 0) {
            joining = false;
            continue;
        }
        if (joining) {
            cover(taken.pixels.back(), strip);
        } else {
            taken.pixels.push_back(strip);
        }
        joining = true;
        strip = {};
    }
    return taken;
}

}  // namespace tarven
