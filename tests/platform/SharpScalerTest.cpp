/*
 * Checks the scaler's output pixels and the rectangles it reports against references computed
 * independently or by a fresh scaler. Screens are built from fixed random seeds or simple
 * patterns, turned into plain pixels by argbOf, and scaled whole by renderWhole. One group of
 * tests compares whole pictures with a floating-point model, with a channel swap or with exact
 * pixel repetition. The other group keeps one scaler and one output buffer across several renders,
 * because redrawing only what changed relies on both still holding the previous picture. In such a
 * test resize must come before the first render.
 */
#include "platform/SharpScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tarven {
namespace {

// A screen of random indices over a random palette.
Screen randomScreen(std::mt19937& random) {
    Screen screen;
    screen.reset();
    for (int i = 0; i < 256; ++i) {
        // Packs three 6-bit levels at bits 0, 8 and 16. C++ leaves the order of the three random()
        // calls open, so a seed may give different colours on another compiler; the tests only
        // compare pictures made from the same screen, so this does not matter.
        screen.setPaletteEntry(i, static_cast<int>(random() % 64 + 256 * (random() % 64) + 65536 * (random() % 64)));
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            screen.setColor(static_cast<int>(random() % 256));
            screen.plot(x, y);
        }
    }
    return screen;
}

// The screen at its own size, row after row with no padding, which is the layout gpuModel and the
// nearest-neighbour test index into.
std::vector<std::uint32_t> argbOf(const Screen& screen) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    screen.toArgb(argb.data());
    return argb;
}

// A new scaler has no earlier picture to build on, so its first render fills the whole buffer.
// That makes the result a reference for the tests that redraw in parts. The stride equals the
// width, so rows are contiguous.
std::vector<std::uint32_t> renderWhole(const Screen& screen, PixelSize area,
                                       SharpScaler::Channels channels = SharpScaler::Channels::Argb) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(area.width) * area.height);
    SharpScaler scaler(channels);
    scaler.resize(area);
    scaler.render(screen, out.data(), area.width);
    return out;
}

// What a GPU makes of it: the nearest-neighbour blow-up by the whole factors, sampled
// with a linear filter at each output pixel's centre, in exact arithmetic.
std::uint32_t gpuModel(const std::vector<std::uint32_t>& source, PixelSize area, int x, int y) {
    const PixelSize big = upscaleSize(area, {});
    const int factorX = big.width / kScreenWidth, factorY = big.height / kScreenHeight;
    auto axis = [](int out, int outSize, int bigSize, int& first, int& second, double& weight) {
        // Maps the centre of an output pixel to a position among the centres of the enlarged
        // pixels. With 800 enlarged rows shown in 720, output row 3 gives 3.5 * 800 / 720 - 0.5 =
        // 3.39, so rows 3 and 4 are mixed with weight 0.39 on row 4. At a factor of 4 those belong
        // to source rows 0 and 1, which makes a soft seam.
        double u = (out + 0.5) * bigSize / outSize - 0.5;
        u = std::clamp(u, 0.0, bigSize - 1.0);
        first = static_cast<int>(std::floor(u));
        // At the last enlarged pixel there is no next one; using the same pixel twice keeps the
        // lookup inside the source.
        second = std::min(first + 1, bigSize - 1);
        weight = u - first;
    };
    int x0, x1, y0, y1;
    double wx, wy;
    axis(x, area.width, big.width, x0, x1, wx);
    axis(y, area.height, big.height, y0, y1, wy);
    auto texel = [&](int bx, int by, int shift) {
        // Dividing by the factors undoes the enlargement, so the big picture never has to be
        // built.
        return static_cast<double>((source[(by / factorY) * kScreenWidth + bx / factorX] >> shift) & 0xFF);
    };
    std::uint32_t result = 0xFF000000u;
    // Only the three colour channels are filtered; alpha is set opaque above.
    for (int shift : {0, 8, 16}) {
        const double top = texel(x0, y0, shift) * (1 - wx) + texel(x1, y0, shift) * wx;
        const double bottom = texel(x0, y1, shift) * (1 - wx) + texel(x1, y1, shift) * wx;
        result |= static_cast<std::uint32_t>(std::lround(top * (1 - wy) + bottom * wy)) << shift;
    }
    return result;
}

int channelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16, 24}) {
        // The casts to int come before the subtraction, since an unsigned difference would wrap
        // round when b is the larger. Alpha is compared too.
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return worst;
}

TEST(SharpScaler, MatchesTheTwoStageGpuScale) {
    std::mt19937 random(7);
    const Screen screen = randomScreen(random);
    const std::vector<std::uint32_t> source = argbOf(screen);
    // A 1080p desktop's window and fullscreen, a tall window, the least window, a tiny one.
    for (PixelSize area : {PixelSize{960, 720}, PixelSize{1440, 1080}, PixelSize{700, 525}, PixelSize{320, 240},
                           PixelSize{200, 150}}) {
        const std::vector<std::uint32_t> out = renderWhole(screen, area);
        int worst = 0;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                worst = std::max(worst, channelDistance(out[static_cast<std::size_t>(y) * area.width + x],
                                                        gpuModel(source, area, x, y)));
            }
        }
        // Weights in 256ths, rounded down twice.
        EXPECT_LE(worst, 2) << area.width << "x" << area.height;
    }
}

TEST(SharpScaler, CanvasOrderIsTheSamePictureWithRedAndBlueSwapped) {
    std::mt19937 random(11);
    const Screen screen = randomScreen(random);
    const std::vector<std::uint32_t> argb = renderWhole(screen, {700, 525});
    const std::vector<std::uint32_t> abgr = renderWhole(screen, {700, 525}, SharpScaler::Channels::Abgr);
    ASSERT_EQ(argb.size(), abgr.size());
    for (std::size_t i = 0; i < argb.size(); ++i) {
        const std::uint32_t p = argb[i];
        // Green and alpha stay in place while the outer channels trade places: 0xFF112233 becomes
        // 0xFF332211.
        const std::uint32_t swapped = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        ASSERT_EQ(abgr[i], swapped) << "pixel " << i;
    }
}

TEST(SharpScaler, WholeMultiplesArePlainNearestNeighbour) {
    std::mt19937 random(11);
    const Screen screen = randomScreen(random);
    const std::vector<std::uint32_t> source = argbOf(screen);
    for (int factor : {1, 2, 3, 5}) {
        const PixelSize area{kScreenWidth * factor, kScreenHeight * factor};
        const std::vector<std::uint32_t> out = renderWhole(screen, area);
        int wrong = 0;
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                // Each output pixel must equal one source pixel exactly, with no tolerance: at
                // factor 2, output (5, 3) must be source (2, 1). Mismatches are counted so that a
                // failure gives one message per factor.
                wrong += out[static_cast<std::size_t>(y) * area.width + x] !=
                         source[static_cast<std::size_t>(y / factor) * kScreenWidth + x / factor];
            }
        }
        EXPECT_EQ(wrong, 0) << "factor " << factor;
    }
}

TEST(SharpScaler, EverySourceRowAsTallAsTheNextWithOneSoftRowBetween) {
    // Rows alternately black and white at 3.6 output rows each: each must show as two or
    // three pure rows, and neighbours be parted by at most one mixed row.
    Screen screen;
    screen.reset();
    // Fills the odd rows in the colour that reset leaves current. The test needs that to come out
    // pure white and the untouched rows pure black, as only those two values count as pure below.
    for (int y = 1; y < kScreenHeight; y += 2) screen.fill(0, static_cast<float>(y), kScreenWidth - 1, static_cast<float>(y));
    const PixelSize area{960, 720};
    const std::vector<std::uint32_t> out = renderWhole(screen, area);
    int pureRun = 0, mixedRun = 0, sourceRows = 0;
    std::uint32_t last = out[0];
    for (int y = 0; y < area.height; ++y) {
        const std::uint32_t pixel = out[static_cast<std::size_t>(y) * area.width + 5];
        const bool pure = pixel == 0xFF000000u || pixel == 0xFFFFFFFFu;
        // A new source row begins where a pure pixel differs from the last pure one; row 0 is let
        // in separately because it equals the starting value of last. Source row 0 spans output 0
        // to 3.6, giving pure rows 0-2 and a mixed row 3, while source row 2 spans 7.2 to 10.8 and
        // has only rows 8 and 9 pure.
        if (pure && (pixel != last || y == 0)) {
            if (y > 0) {
                EXPECT_GE(pureRun, 2) << "source row ending above output row " << y;
                EXPECT_LE(pureRun, 3) << "source row ending above output row " << y;
            }
            EXPECT_LE(mixedRun, 1) << "seam above output row " << y;
            ++sourceRows;
            pureRun = 0;
            mixedRun = 0;
            last = pixel;
        }
        pure ? ++pureRun : ++mixedRun;
    }
    EXPECT_EQ(sourceRows, kScreenHeight);
}

TEST(SharpScaler, RedrawingWhatChangedGivesTheWholePicture) {
    std::mt19937 random(3);
    for (PixelSize area : {PixelSize{960, 720}, PixelSize{1440, 1080}, PixelSize{333, 250}}) {
        Screen screen = randomScreen(random);
        std::vector<std::uint32_t> out(static_cast<std::size_t>(area.width) * area.height);
        SharpScaler scaler;
        scaler.resize(area);
        const std::vector<PixelRect> first = scaler.render(screen, out.data(), area.width);
        // An assertion rather than an expectation, because the next line reads element 0.
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0], (PixelRect{0, 0, area.width, area.height}));

        for (int round = 0; round < 6; ++round) {
            // A shimmer's worth of palette changes, sometimes pixels drawn too, once most
            // of the palette anew, sometimes nothing at all.
            const int recolours = round == 5 ? 0 : round == 4 ? 200 : static_cast<int>(random() % 6);
            for (int i = 0; i < recolours; ++i) {
                screen.setPaletteEntry(static_cast<int>(random() % 256), static_cast<int>(random() % 64));
            }
            if (round % 2 == 1) {
                screen.setColor(static_cast<int>(random() % 256));
                const float x = static_cast<float>(random() % kScreenWidth), y = static_cast<float>(random() % kScreenHeight);
                // May reach past the screen's right or bottom edge, as x = 319 gives a right side
                // of 328, so edge columns and rows are exercised as well.
                screen.fill(x, y, x + 9, y + 2);
            }
            const std::vector<std::uint32_t> before = out;
            const std::vector<PixelRect> drawn = scaler.render(screen, out.data(), area.width);
            // The buffer still holds the previous round's pixels, so anything the scaler wrongly
            // left alone shows up as a difference from the fresh picture.
            EXPECT_EQ(out, renderWhole(screen, area)) << area.width << "x" << area.height << " round " << round;

            // Every pixel that changed lies in a reported rectangle.
            int outside = 0;
            for (int y = 0; y < area.height; ++y) {
                for (int x = 0; x < area.width; ++x) {
                    const std::size_t at = static_cast<std::size_t>(y) * area.width + x;
                    if (out[at] == before[at]) continue;
                    // Rectangles are half-open, and may cover unchanged pixels without failing;
                    // only a changed pixel that none of them contains is counted.
                    outside += std::none_of(drawn.begin(), drawn.end(), [&](const PixelRect& r) {
                        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                    });
                }
            }
            EXPECT_EQ(outside, 0) << area.width << "x" << area.height << " round " << round;
            // Odd rounds draw pixels and round 4 recolours 200 times, so this applies when round 0
            // or 2 happens to pick no recolours.
            if (recolours == 0 && round % 2 == 0) {
                EXPECT_TRUE(drawn.empty()) << "nothing changed, nothing drawn";
            }
        }
    }
}

TEST(SharpScaler, ARecolouredTileReportsOneRectangleAroundIt) {
    // Tiles as the backdrop draws them: a ring and a centre, here all in entries of their
    // own but one, whose ring then changes colour.
    Screen screen;
    screen.reset();
    for (int i = 0; i < 8; ++i) {
        const float x = 1.0f + 5.0f * static_cast<float>(i * 7), y = 1.0f + 5.0f * static_cast<float>(i * 4);
        // Tile i takes entries 100 + 2i and 101 + 2i, so changing one entry affects a single tile.
        screen.setColor(100 + 2 * i);
        screen.box(x, y, x + 3, y + 3);
        screen.setColor(101 + 2 * i);
        screen.box(x + 1, y + 1, x + 2, y + 2);
    }
    const PixelSize area{960, 720};
    std::vector<std::uint32_t> out(static_cast<std::size_t>(area.width) * area.height);
    SharpScaler scaler;
    scaler.resize(area);
    scaler.render(screen, out.data(), area.width);
    screen.setPaletteEntry(106, 40);  // the ring of the tile at (106, 61)... i = 3: x = 106, y = 61
    const std::vector<PixelRect> drawn = scaler.render(screen, out.data(), area.width);
    // The ring's four sides must be reported together, not as separate strips.
    ASSERT_EQ(drawn.size(), 1u);
    // Source columns 106-109 are output 318-329, rows 61-64 are 219.6-234: with the
    // soft seams around them, no more than a pixel beyond.
    EXPECT_GE(drawn[0].x, 317);
    EXPECT_LE(drawn[0].x + drawn[0].width, 331);
    EXPECT_GE(drawn[0].y, 218);
    EXPECT_LE(drawn[0].y + drawn[0].height, 236);
    EXPECT_EQ(out, renderWhole(screen, area));
}

TEST(SharpScaler, ANewSizeOrInvalidateDrawsEverything) {
    std::mt19937 random(5);
    const Screen screen = randomScreen(random);
    SharpScaler scaler;
    // Sized for the largest picture; the smaller ones use the front of it with a stride of 960.
    std::vector<std::uint32_t> out(1440 * 1080, 0u);
    scaler.resize({960, 720});
    scaler.render(screen, out.data(), 960);
    EXPECT_TRUE(scaler.render(screen, out.data(), 960).empty());
    scaler.invalidate();
    EXPECT_EQ(scaler.render(screen, out.data(), 960), (std::vector<PixelRect>{{0, 0, 960, 720}}));
    scaler.resize({960, 720});
    EXPECT_TRUE(scaler.render(screen, out.data(), 960).empty()) << "the same size again keeps the picture";
    scaler.resize({1440, 1080});
    // Zero is not an opaque pixel, so any pixel the full redraw missed would fail the comparison
    // below.
    std::fill(out.begin(), out.end(), 0u);
    EXPECT_EQ(scaler.render(screen, out.data(), 1440), (std::vector<PixelRect>{{0, 0, 1440, 1080}}));
    EXPECT_EQ(out, renderWhole(screen, {1440, 1080}));
}

}  // namespace
}  // namespace tarven
