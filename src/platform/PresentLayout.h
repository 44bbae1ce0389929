#pragma once

namespace tarven {

// Where the 320 x 200 picture goes in a window, in output pixels. No SDL here, so the
// arithmetic can be checked on its own.

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle that covers both; an empty one (no width) covers nothing.
PixelRect unite(const PixelRect& a, const PixelRect& b);

// The monitor of the time was 4:3, so the 320 x 200 picture shows at 320 x 240 (each
// pixel 5 wide to 6 high).
constexpr int kShownWidth = 320;
constexpr int kShownHeight = 240;

// The window sizes a player may ask for: from the 4:3 picture at its own size to beyond
// any display, so that a typo cannot ask for a window of a billion pixels.
constexpr PixelSize kSmallestWindow{kShownWidth, kShownHeight};
constexpr int kLargestWindowSide = 16384;
// Wide enough to take any number a player writes before it is narrowed to an int.
constexpr bool isAllowedWindowSize(long long width, long long height) {
    return width >= kSmallestWindow.width && height >= kSmallestWindow.height && width <= kLargestWindowSide &&
           height <= kLargestWindowSide;
}

// The window to open: the largest whole multiple of 320 x 240 that fits in `share` of
// the usable desktop, but never below 640 x 480.
PixelSize initialWindowSize(PixelSize usable, double share = 0.8);

// The largest 4:3 area centred in an output of that size; the rest is letterbox.
PixelRect pictureArea(PixelSize output);

// The whole-number upscale of 320 x 200 that just covers `area` on each axis (and is no
// larger than `limit`, the renderer's biggest texture): the nearest-neighbour stage
// of the two-stage scale, so that the final, filtered stage only ever shrinks and every
// source pixel comes out the same size, with at most a one-pixel soft seam.
PixelSize upscaleSize(PixelSize area, PixelSize limit);

}  // namespace tarven
