#include "platform/PresentLayout.h"

#include <gtest/gtest.h>

namespace tarven {
namespace {

struct WindowCase {
    PixelSize usable;
    PixelSize expected;
};

TEST(InitialWindowSize, LargestWholeMultipleInFourFifthsOfTheDesktop) {
    const WindowCase cases[] = {
        {{1920, 1080}, {960, 720}},     // 864 high allowed: 3 x 240
        {{1920, 1200}, {1280, 960}},    // 960 allowed exactly: 4 x 240
        {{2560, 1440}, {1280, 960}},    // 1152 high allowed
        {{3840, 2160}, {2240, 1680}},   // 7 x, held by the height
        {{1280, 1200}, {960, 720}},     // held by the width: 1024 wide allowed
        {{1366, 768}, {640, 480}},      // 614 high allowed
        {{640, 480}, {640, 480}},       // the least size, even where it does not fit
        {{0, 0}, {640, 480}},
    };
    for (const WindowCase& c : cases) {
        EXPECT_EQ(initialWindowSize(c.usable), c.expected) << c.usable.width << "x" << c.usable.height;
    }
}

struct AreaCase {
    PixelSize output;
    PixelRect expected;
};

TEST(PictureArea, LargestCentredFourByThree) {
    const AreaCase cases[] = {
        {{960, 720}, {0, 0, 960, 720}},        // exactly 4:3: no border at all
        {{1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
        {{1200, 600}, {200, 0, 800, 600}},
        {{700, 900}, {0, 187, 700, 525}},      // bars above and below
        {{1921, 1080}, {240, 0, 1440, 1080}},  // odd leftover: the extra column on the right
        {{641, 480}, {0, 0, 640, 480}},
        {{100, 100}, {0, 12, 100, 75}},
        {{0, 480}, {0, 0, 0, 0}},
    };
    for (const AreaCase& c : cases) {
        EXPECT_EQ(pictureArea(c.output), c.expected) << c.output.width << "x" << c.output.height;
    }
}

struct UpscaleCase {
    PixelSize area;
    PixelSize limit;
    PixelSize expected;
};

TEST(UpscaleSize, WholeFactorsJustCoveringTheArea) {
    const UpscaleCase cases[] = {
        {{960, 720}, {}, {960, 800}},          // 3 across exactly, 3.6 down: 4
        {{1440, 1080}, {}, {1600, 1200}},
        {{1280, 960}, {}, {1280, 1000}},
        {{1600, 1200}, {}, {1600, 1200}},      // whole on both axes
        {{320, 240}, {}, {320, 400}},
        {{100, 75}, {}, {320, 200}},           // never below one
        {{2880, 2160}, {2048, 2048}, {1920, 2000}},  // held below the renderer's limit
    };
    for (const UpscaleCase& c : cases) {
        EXPECT_EQ(upscaleSize(c.area, c.limit), c.expected) << c.area.width << "x" << c.area.height;
    }
}

}  // namespace
}  // namespace tarven
