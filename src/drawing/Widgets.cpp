/*
 * Draws the small pictures of the game straight through the platform's colour and shape calls.
 * Nothing is kept between calls, so a caller erases or updates a picture by drawing it again at
 * the same place.
 */
#include "drawing/Widgets.h"

#include <cmath>

namespace tarven {

void drawSelectionArrow(Platform& platform, float x, float y, float visible) {
    constexpr int kChevronColours[3] = {15, 7, 8};
    for (int k = 0; k < 3; ++k) {
        platform.setDrawColor(visible == 0.0f ? 0 : kChevronColours[k]);
        const float left = x + static_cast<float>(k);
        platform.drawLine(left, y, left + 5, y + 5);
        platform.drawLine(left, y, left + 5, y - 5);
    }
}

void drawStockDots(Platform& platform, float x, float y, float count) {
    // A fraction is dropped: a count of 2.5 draws two dots, and zero or less draws none.
    for (int j = 1; static_cast<float>(j) <= count; ++j) {
        const float dotX = x + 5.0f * static_cast<float>(j);
        platform.setDrawColor(15);
        platform.drawCircle(dotX, y, 0);
        // One random draw per dot, so the count also decides how far the random sequence moves on.
        platform.setDrawColor(16 + static_cast<int>(std::floor(platform.randomUnit() * 15.0f)));
        platform.drawCircle(dotX, y, 1);
    }
}

void drawMissMeter(Platform& platform, float count) {
    platform.setDrawColor(15);
    platform.drawBox(100, 160, 220, 180);
    for (int k = 1; k <= 10; ++k) {
        // Unlit segments are painted black, so a falling count clears the old ones. With count 3,
        // segments 1 to 3 take colours 21 to 23.
        platform.setDrawColor(static_cast<float>(k) <= count ? 20 + k : 0);
        const auto left = static_cast<float>(10 * k + 100);
        platform.fillBox(left, 162, left + 10, 178);
    }
}

void drawBurst(Platform& platform, float x, float y, float size) {
    const float s = size;
    platform.setDrawColor(12);
    platform.drawLine(x - s, y - s, x + s, y + s);
    platform.drawLine(x - s, y + s, x + s, y - s);
    platform.playTone(37.0f, 2.0f);
    platform.pauseOrKey(1);
    platform.setDrawColor(0);
    platform.fillBox(x - s, y - s, x + s, y + s);
}

}  // namespace tarven
