/*
 * Works out in whole pixels how the picture sits in a window. initialWindowSize picks a size to
 * open, pictureArea finds the centred part of an output that the picture fills, and upscaleSize
 * turns such an area into the size of the intermediate blow-up. No function here keeps state.
 */
#include "platform/PresentLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/Screen.h"

namespace tarven {

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (b.width == 0) return a;
    if (a.width == 0) return b;
    const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width), bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

namespace {

constexpr int kSmallestMultiple = 2;

// The whole factor that just covers `covered` with steps of `step`, held below `limit`.
int coveringFactor(int covered, int step, int limit) {
    // Adding step - 1 rounds the division up: 1000 in steps of 320 gives 1319 / 320 = 4.
    int factor = std::max(1, (covered + step - 1) / step);
    // Rounds down, so a limit of 1024 allows 3 steps of 320. A limit of 0 means no limit, and the
    // factor stays at least 1.
    if (limit > 0) factor = std::max(1, std::min(factor, limit / step));
    return factor;
}

}  // namespace

PixelSize initialWindowSize(PixelSize usable, double share) {
    const int byWidth = static_cast<int>(std::floor(usable.width * share / kShownWidth));
    const int byHeight = static_cast<int>(std::floor(usable.height * share / kShownHeight));
    // A 1920 x 1080 desktop at share 0.8 gives 4 by width and 3 by height; the smaller wins, so
    // 960 x 720.
    const int multiple = std::max(kSmallestMultiple, std::min(byWidth, byHeight));
    return {kShownWidth * multiple, kShownHeight * multiple};
}

PixelRect pictureArea(PixelSize output) {
    if (output.width <= 0 || output.height <= 0) return {};
    PixelRect area;
    // Compare in integers: a 4:3 output keeps its full size with no stray border line.
    if (static_cast<long long>(output.width) * kShownHeight >= static_cast<long long>(output.height) * kShownWidth) {
        area.height = output.height;
        area.width = std::min(output.width, static_cast<int>(std::lround(output.height * 4.0 / 3.0)));
    } else {
        area.width = output.width;
        area.height = std::min(output.height, static_cast<int>(std::lround(output.width * 3.0 / 4.0)));
    }
    area.x = (output.width - area.width) / 2;
    area.y = (output.height - area.height) / 2;
    return area;
}

PixelSize upscaleSize(PixelSize area, PixelSize limit) {
    return {kScreenWidth * coveringFactor(area.width, kScreenWidth, limit.width),
            kScreenHeight * coveringFactor(area.height, kScreenHeight, limit.height)};
}

}  // namespace tarven
