/*
 * Brings the headless machine to its starting state and gives tests a background to paint first
 * and a pixel count to judge drawings by.
 */
#include "TestSupport.h"

#include "drawing/Backdrop.h"

namespace tarven::test {

Machine::Machine() {
    platform.seedRandom();
    platform.setGraphicsMode();
    setupRedRamp(platform);
}

void paintBackground(Platform& platform) {
    platform.setDrawColor(kBackground);
    platform.fillBox(0, 0, 319, 199);
}

// Each comparison adds 0 or 1; a box whose x2 is below x1, or y2 below y1, counts 0.
int countPixels(const Screen& screen, int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) count += screen.pixel(x, y) == colour;
    }
    return count;
}

}  // namespace tarven::test
