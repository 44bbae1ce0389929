// The panel widgets: selection arrow, stock dots, miss meter and burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CallRecorder.h"
#include "TestSupport.h"
#include "drawing/Widgets.h"

namespace tarven::test {
namespace {

using PixelMap = std::map<std::pair<int, int>, int>;  // (x, y) -> colour

// Every pixel is the colour the map gives, or the background.
void expectScreen(const Screen& screen, const PixelMap& expected) {
    // A failed ASSERT leaves just this function, at the first wrong pixel; the calling test
    // carries on after it.
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // A pixel missing from the map must still be background, so the map has to hold the
            // complete drawing and not just samples.
            const auto found = expected.find({x, y});
            ASSERT_EQ(screen.pixel(x, y), found == expected.end() ? kBackground : found->second) << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------------
// drawSelectionArrow

// The arrowhead: on each row y + i and y - i, x + i white, x + i + 1 light grey, x + i + 2 dark grey.
PixelMap arrowPixels(int x, int y, bool visible) {
    PixelMap pixels;
    // At i = 0 both rows are the same, so the tip is written twice with equal values. That leaves
    // 11 rows of three pixels, 33 in total.
    for (int i = 0; i <= 5; ++i) {
        for (int row : {y - i, y + i}) {
            // Erasing is expected to paint black, not to bring back what was there before.
            pixels[{x + i, row}] = visible ? 15 : 0;
            pixels[{x + i + 1, row}] = visible ? 7 : 0;
            pixels[{x + i + 2, row}] = visible ? 8 : 0;
        }
    }
    return pixels;
}

struct ArrowCase {
    const char* name;
    int x, y;
    // Zero erases and other values draw, which is why the cases include 2 and -1.
    float visible;
};

void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class SelectionArrow : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(SelectionArrow, DrawsOrErasesExactlyItsThirtyThreePixels) {
    const ArrowCase& c = GetParam();
    Machine m;
    paintBackground(m.platform);
    drawSelectionArrow(m.platform, static_cast<float>(c.x), static_cast<float>(c.y), c.visible);
    const PixelMap expected = arrowPixels(c.x, c.y, c.visible != 0);
    EXPECT_EQ(expected.size(), 33u);
    expectScreen(m.platform.screen(), expected);
}

const ArrowCase kArrowCases[] = {
    {"YellowRow1", 90, 35, 1},           {"GreenReadyRow", 290, 170, 1},          {"AnyOtherValueDraws", 90, 130, 2},
    {"NegativeValueDraws", 290, 55, -1}, {"EraseWithoutAnArrowThere", 90, 35, 0},
};

INSTANTIATE_TEST_SUITE_P(Widgets, SelectionArrow, ::testing::ValuesIn(kArrowCases),
                         [](const ::testing::TestParamInfo<ArrowCase>& info) { return std::string(info.param.name); });

TEST(SelectionArrowErase, RemovesADrawnArrowAndLeavesItsSurroundings) {
    Machine m;
    paintBackground(m.platform);
    drawSelectionArrow(m.platform, 90, 35, 1);
    drawSelectionArrow(m.platform, 90, 35, 0);
    // The erased arrow leaves a black shape of the same 33 pixels on the background.
    expectScreen(m.platform.screen(), arrowPixels(90, 35, false));
}

// ---------------------------------------------------------------------------------
// drawStockDots

struct DotsCase {
    const char* name;
    int x, y;
    float count;
};

void PrintTo(const DotsCase& c, std::ostream* os) { *os << c.name; }

class StockDots : public ::testing::TestWithParam<DotsCase> {};

TEST_P(StockDots, WhiteCentresInRingsOfAFreshGreyEach) {
    const DotsCase& c = GetParam();
    RecordingMachine m;
    paintBackground(m.platform);
    // Emptying the log here ties the random numbers read below to drawStockDots.
    m.platform.calls.clear();
    drawStockDots(m.platform, static_cast<float>(c.x), static_cast<float>(c.y), c.count);

    std::vector<float> randoms;
    for (const RecordedCall& call : m.platform.callsOf(PlatformCall::RandomUnit)) randoms.push_back(call.args[0]);
    // A negative count is treated as no dots, so -1 must draw nothing and take no random number.
    const int dots = std::max(0, static_cast<int>(c.count));
    ASSERT_EQ(randoms.size(), static_cast<std::size_t>(dots));  // one grey per dot, none without dots

    PixelMap expected;
    for (int j = 1; j <= dots; ++j) {
        // The first dot is one step to the right of the given x: from 50, five dots stand at 55,
        // 60, 65, 70 and 75.
        const int dotX = c.x + 5 * j;
        // A random 0.5 gives 16 + floor(7.5) = 23. As the number stays below 1, the highest grey
        // is 30 and not 31.
        const int ring = 16 + static_cast<int>(std::floor(randoms[static_cast<std::size_t>(j - 1)] * 15.0f));
        ASSERT_GE(ring, 16);
        ASSERT_LE(ring, 30);
        expected[{dotX, c.y}] = 15;
        // The ring is four pixels, one on each side of the centre, in one shared grey. The corners
        // aren't listed, so expectScreen requires them to stay background.
        expected[{dotX - 1, c.y}] = expected[{dotX + 1, c.y}] = ring;
        expected[{dotX, c.y - 1}] = expected[{dotX, c.y + 1}] = ring;
    }
    expectScreen(m.platform.screen(), expected);
}

const DotsCase kDotsCases[] = {
    {"NoneForCountZero", 50, 35, 0}, {"NoneForANegativeCount", 50, 35, -1}, {"OneDot", 250, 115, 1},
    {"FiveDotsAt55To75", 50, 35, 5}, {"ThreeDotsGreen", 250, 75, 3},
};

INSTANTIATE_TEST_SUITE_P(Widgets, StockDots, ::testing::ValuesIn(kDotsCases),
                         [](const ::testing::TestParamInfo<DotsCase>& info) { return std::string(info.param.name); });

TEST(StockDotsRange, RingGreysCoverSixteenToThirtyOnly) {
    Machine m;
    std::vector<int> seen(256, 0);
    // Four hundred rounds of five dots give 2,000 greys, about 133 for each of the 15 values, so a
    // grey that never comes up points to a wrong range.
    for (int i = 0; i < 400; ++i) {
        drawStockDots(m.platform, 50, 35, 5);
        // Reads the ring pixel to the right of each centre. It is repainted in each round, so it
        // holds the newest grey.
        for (int j = 1; j <= 5; ++j) ++seen[m.pixel(50 + 5 * j + 1, 35)];
    }
    for (int colour = 0; colour < 256; ++colour) {
        if (colour >= 16 && colour <= 30) {
            EXPECT_GT(seen[static_cast<std::size_t>(colour)], 0) << colour;
        } else {
            EXPECT_EQ(seen[static_cast<std::size_t>(colour)], 0) << colour;
        }
    }
}

// ---------------------------------------------------------------------------------
// drawMissMeter

class MissMeter : public ::testing::TestWithParam<int> {};

TEST_P(MissMeter, LightsTheFirstCountSegmentsInRisingGreys) {
    const int count = GetParam();
    Machine m;
    paintBackground(m.platform);
    drawMissMeter(m.platform, static_cast<float>(count));

    PixelMap expected;
    // The white frame runs from 100 to 220 across and from 160 to 180 down, edges included.
    for (int x = 100; x <= 220; ++x) expected[{x, 160}] = expected[{x, 180}] = 15;
    for (int y = 160; y <= 180; ++y) expected[{100, y}] = expected[{220, y}] = 15;
    // Segment k covers x 10k + 100 to 10k + 110; the one to the right wins the shared column.
    for (int x = 110; x <= 210; ++x) {
        // x 139 belongs to segment 3 and 140 to segment 4. At 210 the division gives 11, so the
        // cap returns it to segment 10, which has no neighbour to take its last column.
        const int k = std::min((x - 100) / 10, 10);
        // Segments are counted from 1, so a count of 0 leaves them all black; with 3, segments 1
        // to 3 show greys 21, 22 and 23.
        for (int y = 162; y <= 178; ++y) expected[{x, y}] = k <= count ? 20 + k : 0;
    }
    // The margins inside the frame are not drawn.
    expectScreen(m.platform.screen(), expected);
    // Restates the result in fixed numbers that don't come from the loop above: segment 3 is lit
    // up to 139 and its shared column 140 is dark.
    if (count == 3) {
        EXPECT_EQ(countPixels(m.platform.screen(), 110, 162, 139, 178, 0), 0);
        EXPECT_EQ(m.pixel(139, 170), 23);
        EXPECT_EQ(m.pixel(140, 170), 0);
    }
    if (count == 10) {
        // The last segment keeps its right column, so it is 11 columns wide, 200 to 210, by 17
        // rows, 162 to 178.
        EXPECT_EQ(countPixels(m.platform.screen(), 200, 162, 210, 178, 30), 11 * 17);
    }
}

INSTANTIATE_TEST_SUITE_P(Widgets, MissMeter, ::testing::Values(0, 1, 3, 9, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Count" + std::to_string(info.param);
                         });

TEST(MissMeterRedraw, ASmallerCountDarkensTheSegmentsAbove) {
    Machine m;
    drawMissMeter(m.platform, 10);
    drawMissMeter(m.platform, 2);
    EXPECT_EQ(m.pixel(125, 170), 22);
    // Column 130 is shared by segments 2 and 3 and goes to the dark segment 3, so the black part
    // has 81 columns, 130 to 210.
    EXPECT_EQ(countPixels(m.platform.screen(), 130, 162, 210, 178, 0), 81 * 17);
}

// ---------------------------------------------------------------------------------
// drawBurst

struct BurstCase {
    const char* name;
    int x, y, size;
    // Keys already in the queue when the burst starts; they don't shorten its pause.
    std::vector<std::string> waitingBefore;
    double pressAt;  // seconds into the burst; negative: no press
    // The full pause of 18 ticks, or the moment of the press if a new key arrives sooner.
    double expectedSeconds;
    // The keys still to be read afterwards, oldest first. The key that cut the pause is among
    // them, because the burst doesn't use it up.
    std::vector<std::string> keysAfter;
};

void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class Burst : public ::testing::TestWithParam<BurstCase> {};

TEST_P(Burst, CrossToneAndPauseThenABlackSquare) {
    const BurstCase& c = GetParam();
    Machine m;
    paintBackground(m.platform);
    for (const std::string& key : c.waitingBefore) m.platform.press(key);
    if (c.pressAt >= 0) m.platform.pressAfter(c.pressAt, "k");

    std::optional<Screen> duringPause;
    // The cross is already painted over when drawBurst returns, so the screen has to be copied at
    // the pause call itself.
    m.platform.onCall = [&](PlatformCall call) {
        if (call == PlatformCall::PauseOrKey) duringPause = m.platform.screen();
    };
    const double t0 = m.platform.clock();
    drawBurst(m.platform, static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.size));
    // The hook refers to local variables and has done its work once the burst is over.
    m.platform.onCall = nullptr;

    // During the pause: the light red cross of two (2s + 1)-pixel diagonals.
    ASSERT_TRUE(duringPause.has_value());
    PixelMap cross;
    // The two diagonals share the centre pixel: for size 2 they have 5 pixels each, and 5 + 5 - 1
    // = 9 = 4 * 2 + 1.
    for (int i = -c.size; i <= c.size; ++i) cross[{c.x + i, c.y + i}] = cross[{c.x + i, c.y - i}] = 12;
    EXPECT_EQ(cross.size(), static_cast<std::size_t>(4 * c.size + 1));
    expectScreen(*duringPause, cross);

    // A 37 Hz tone of 2 ticks starts with the pause and sounds during it.
    ASSERT_EQ(m.platform.tones().size(), 1u);
    EXPECT_EQ(m.platform.tones()[0].frequencyHz, 37.0f);
    EXPECT_NEAR(m.platform.tones()[0].start, t0, 1e-9);
    // The tone keeps its length of two ticks even when a key cuts the pause short.
    EXPECT_NEAR(m.platform.tones()[0].end - m.platform.tones()[0].start, 2 * kTickSeconds, 1e-9);
    // A press at 0.3 seconds must end the burst at exactly 0.3, and without a new press it lasts
    // the full 18 ticks.
    EXPECT_NEAR(m.platform.clock() - t0, c.expectedSeconds, 1e-9);

    // Afterwards the whole square is black and nothing around it changed.
    PixelMap square;
    for (int y = c.y - c.size; y <= c.y + c.size; ++y) {
        // The square spans the same 2s + 1 pixels each way as the cross, so it covers the cross to
        // its tips and blackens the background between its arms too.
        for (int x = c.x - c.size; x <= c.x + c.size; ++x) square[{x, y}] = 0;
    }
    expectScreen(m.platform.screen(), square);

    std::vector<std::string> keys;
    // pollKey returns an empty string once no key is left, which ends the loop.
    for (std::string key = m.platform.pollKey(); !key.empty(); key = m.platform.pollKey()) keys.push_back(key);
    EXPECT_EQ(keys, c.keysAfter);
}

// The last case has both kinds of key: the waiting "z" doesn't end the pause, the "k" at 0.5 does,
// and both are then read in that order.
const BurstCase kBurstCases[] = {
    {"TinyAtYellowStartNoKey", 60, 85, 2, {}, -1, 18 * kTickSeconds, {}},
    {"LargeCutShortByAKey", 200, 100, 5, {}, 0.3, 0.3, {"k"}},
    {"MediumKeyWaitingDoesNotCutIt", 120, 50, 4, {"z"}, -1, 18 * kTickSeconds, {"z"}},
    {"SmallWaitingKeyThenNewKey", 260, 140, 3, {"z"}, 0.5, 0.5, {"z", "k"}},
};

INSTANTIATE_TEST_SUITE_P(Widgets, Burst, ::testing::ValuesIn(kBurstCases),
                         [](const ::testing::TestParamInfo<BurstCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarven::test
