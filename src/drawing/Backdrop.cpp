/*
 * Paints a mosaic whose tiles hold palette entries, not fixed colours, so that changing one entry
 * later recolours each pixel drawn with it and nothing need be redrawn.
 */
#include "drawing/Backdrop.h"

#include <cmath>

namespace tarven {

namespace {

constexpr int kTilePitch = 5;

// Scales a unit draw to a whole number: 0.5 gives 32.
int randomBelow64(Platform& platform) { return static_cast<int>(std::floor(platform.randomUnit() * 64.0f)); }

}  // namespace

void setupRedRamp(Platform& platform) {
    for (int level = 0; level < kBackdropEntries; ++level) platform.setPaletteEntry(kFirstBackdropEntry + level, level);
}

void drawBackdrop(Platform& platform) {
    for (int x = 1; x <= 320; x += kTilePitch) {
        for (int y = 1; y <= 200; y += kTilePitch) {
            // Ring is drawn from the random sequence before centre, in separate statements that
            // fix the order; 64 x 40 tiles take 5120 draws.
            const int ring = kFirstBackdropEntry + randomBelow64(platform);
            const int centre = kFirstBackdropEntry + randomBelow64(platform);
            const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
            platform.setDrawColor(ring);
            platform.drawBox(fx, fy, fx + 3, fy + 3);
            platform.setDrawColor(centre);
            platform.drawBox(fx + 1, fy + 1, fx + 2, fy + 2);
        }
    }
}

void shimmerPalette(Platform& platform) {
    const int entry = randomBelow64(platform);
    const int level = randomBelow64(platform);
    platform.setPaletteEntry(kFirstBackdropEntry + entry, level);
}

}  // namespace tarven
