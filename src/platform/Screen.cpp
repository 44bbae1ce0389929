/*
 * Draws into an array of palette indices, which become colours only in toArgb, so changing a
 * palette entry also recolours what is already drawn. The float shapes pass their coordinates
 * through roundToPixel and paint in the current colour, which holds until the next setColor or
 * reset. Most drawing clips pixel by pixel in plot; fill clips its bounds first and writes to the
 * array directly.
 */
#include "platform/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Font8x8.h"
#include "platform/VgaPalette.h"

namespace tarven {

namespace {

// Far outside the screen but safe to do integer arithmetic on.
constexpr float kCoordinateLimit = 1.0e6f;

}  // namespace

int roundToPixel(float coordinate) {
    // Written as a negated test so that NaN, which fails every comparison, ends here too and never
    // reaches the cast to int.
    if (!(coordinate > -kCoordinateLimit)) return static_cast<int>(-kCoordinateLimit);
    if (!(coordinate < kCoordinateLimit)) return static_cast<int>(kCoordinateLimit);
    // The default floating-point rounding mode is to nearest, ties to even.
    return static_cast<int>(std::nearbyint(coordinate));
}

Screen::Screen() { reset(); }

void Screen::reset() {
    pixels_.fill(0);
    palette_ = vgaDefaultPalette();
    color_ = 15;
}

// Unlike reset, keeps the palette and the current colour.
void Screen::clear() { pixels_.fill(0); }

// Wraps rather than rejects: 256 becomes 0 and -1 becomes 255.
void Screen::setColor(int index) { color_ = static_cast<std::uint8_t>(index & 0xFF); }

void Screen::plot(int x, int y) {
    if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
    pixels_[y * kScreenWidth + x] = color_;
}

void Screen::line(float x1, float y1, float x2, float y2) {
    int x = roundToPixel(x1), y = roundToPixel(y1);
    const int xEnd = roundToPixel(x2), yEnd = roundToPixel(y2);
    const int dx = std::abs(xEnd - x), dy = -std::abs(yEnd - y);
    const int stepX = x < xEnd ? 1 : -1, stepY = y < yEnd ? 1 : -1;
    // Bresenham with dy kept negative, so one error term serves all directions. From (0,0) to
    // (3,1) it starts at 3 - 1 = 2 and plots (0,0), (1,0), (2,1), (3,1).
    int error = dx + dy;
    for (;;) {
        plot(x, y);
        // Tested after plotting, so a line of no length still draws one pixel.
        if (x == xEnd && y == yEnd) return;
        // Taken once, before either step changes error, so both tests see the same value and a
        // diagonal step can happen.
        const int twice = 2 * error;
        if (twice >= dy) { error += dy; x += stepX; }
        if (twice <= dx) { error += dx; y += stepY; }
    }
}

void Screen::box(float x1, float y1, float x2, float y2) {
    const int left = std::min(roundToPixel(x1), roundToPixel(x2));
    const int right = std::max(roundToPixel(x1), roundToPixel(x2));
    const int top = std::min(roundToPixel(y1), roundToPixel(y2));
    const int bottom = std::max(roundToPixel(y1), roundToPixel(y2));
    // Only the loop ranges are clipped. The edges keep their true positions, so plot drops one
    // that lies off the screen instead of it appearing along the border.
    const int clippedLeft = std::max(left, 0), clippedRight = std::min(right, kScreenWidth - 1);
    const int clippedTop = std::max(top, 0), clippedBottom = std::min(bottom, kScreenHeight - 1);
    for (int x = clippedLeft; x <= clippedRight; ++x) {
        plot(x, top);
        plot(x, bottom);
    }
    for (int y = clippedTop; y <= clippedBottom; ++y) {
        plot(left, y);
        plot(right, y);
    }
}

void Screen::fill(float x1, float y1, float x2, float y2) {
    const int left = std::max(std::min(roundToPixel(x1), roundToPixel(x2)), 0);
    const int right = std::min(std::max(roundToPixel(x1), roundToPixel(x2)), kScreenWidth - 1);
    const int top = std::max(std::min(roundToPixel(y1), roundToPixel(y2)), 0);
    const int bottom = std::min(std::max(roundToPixel(y1), roundToPixel(y2)), kScreenHeight - 1);
    // A rectangle wholly off the screen leaves an empty range here, so nothing is written.
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) pixels_[y * kScreenWidth + x] = color_;
    }
}

void Screen::circle(float x, float y, int radius) {
    const int cx = roundToPixel(x), cy = roundToPixel(y);
    if (radius < 0) return;
    if (radius == 0) {
        plot(cx, cy);
        return;
    }
    // Midpoint circle; radius 1 gives the four neighbours and leaves the centre alone.
    int dx = radius, dy = 0, error = 1 - radius;
    // Walks one eighth of the circle and mirrors it. Radius 2 starts with error -1, plots offsets
    // (2,0) and (2,1), then stops as dx falls to 1 and dy reaches 2.
    while (dx >= dy) {
        plot(cx + dx, cy + dy); plot(cx - dx, cy + dy);
        plot(cx + dx, cy - dy); plot(cx - dx, cy - dy);
        plot(cx + dy, cy + dx); plot(cx - dy, cy + dx);
        plot(cx + dy, cy - dx); plot(cx - dy, cy - dx);
        ++dy;
        if (error < 0) {
            error += 2 * dy + 1;
        } else {
            --dx;
            error += 2 * (dy - dx) + 1;
        }
    }
}

void Screen::text(int row, int column, const std::string& text) {
    // Keeps the multiplications by 8 below from overflowing.
    if (row < -1000 || row > 1000 || column < -1000 || column > 1000) return;
    // Rows and columns count from 1, so column 40 starts at x = 312.
    int left = 8 * (column - 1);
    const int top = 8 * (row - 1);
    for (unsigned char code : text) {
        if (left >= kScreenWidth) return;
        const auto& glyph = kFont8x8[code];
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                // Only set bits are painted; the background shows through the rest of the cell.
                if (glyph[gy] & (0x80 >> gx)) plot(left + gx, top + gy);
            }
        }
        left += 8;
    }
}

void Screen::setPaletteEntry(int index, int colourValue) {
    if (index < 0 || index > 255) return;
    // The DAC keeps six bits of each level.
    palette_[index] = Rgb6{static_cast<std::uint8_t>(colourValue & 0x3F),
                           static_cast<std::uint8_t>((colourValue >> 8) & 0x3F),
                           static_cast<std::uint8_t>((colourValue >> 16) & 0x3F)};
}

// out needs room for all 64000 pixels, row by row with no padding.
void Screen::toArgb(std::uint32_t* out) const {
    std::array<std::uint32_t, 256> lookup;
    for (int i = 0; i < 256; ++i) {
        const Rgb6& c = palette_[i];
        lookup[i] = 0xFF000000u | (std::uint32_t{level6To8(c.red)} << 16) |
                    (std::uint32_t{level6To8(c.green)} << 8) | level6To8(c.blue);
    }
    for (std::size_t i = 0; i < pixels_.size(); ++i) out[i] = lookup[pixels_[i]];
}

}  // namespace tarven
