// The red ramp, the tile mosaic and the palette shimmer, including the one shimmer of
// every pass of the shop loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "CallRecorder.h"
#include "TestSupport.h"
#include "drawing/Backdrop.h"
#include "shop/ShopCommands.h"

namespace tarven::test {
namespace {

// Tile origins run 1, 6, ... 316 across and 1, 6, ... 196 down, which gives 64 columns and 40
// rows.
constexpr int kTileColumns = 64;
constexpr int kTileRows = 40;
constexpr int kTiles = kTileColumns * kTileRows;

// Scales a random number from 0 up to but not including 1 to a ramp entry: 0.5 gives 100 + 32 =
// 132, and the largest result is 163. The tests use it to work out the colours from the logged
// numbers instead of fixing a seed.
int backdropEntry(float random) { return 100 + static_cast<int>(std::floor(random * 64.0f)); }

// The log keeps the number each RandomUnit call returned in args[0], so the values come back in
// the order they were drawn.
std::vector<float> randomsOf(const RecordingPlatform& platform) {
    std::vector<float> values;
    for (const RecordedCall& call : platform.callsOf(PlatformCall::RandomUnit)) values.push_back(call.args[0]);
    return values;
}

TEST(RedRamp, PutsBlackToFullRedIntoEntries100To163InOrder) {
    RecordingPlatform platform;
    platform.setGraphicsMode();
    const Palette before = platform.screen().palette();
    // Drops what the setup logged, so that the count of 64 below covers setupRedRamp alone.
    platform.calls.clear();
    setupRedRamp(platform);

    const auto changes = platform.callsOf(PlatformCall::SetPaletteEntry);
    ASSERT_EQ(changes.size(), 64u);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(changes[static_cast<std::size_t>(i)].args[0], 100 + i);
        EXPECT_EQ(changes[static_cast<std::size_t>(i)].args[1], i);  // red level i, no green or blue
    }
    // Comparing whole palettes also proves that the 192 entries outside the ramp kept their
    // values.
    Palette expected = before;
    for (int i = 0; i < 64; ++i) expected[static_cast<std::size_t>(100 + i)] = Rgb6{static_cast<std::uint8_t>(i), 0, 0};
    EXPECT_EQ(platform.screen().palette(), expected);
    EXPECT_EQ(platform.screen().palette()[100], (Rgb6{0, 0, 0}));
    EXPECT_EQ(platform.screen().palette()[163], (Rgb6{63, 0, 0}));
}

// ---------------------------------------------------------------------------------
// drawBackdrop

TEST(Backdrop, TilesOfFourPixelsOnAPitchOfFiveLeaveTheGapsUntouched) {
    Machine m;
    // Something other than black under the mosaic shows that the gaps are never drawn.
    m.platform.setDrawColor(99);
    // 99 lies just below the ramp, so a gap pixel can't be mistaken for a tile colour.
    m.platform.fillBox(0, 0, 319, 199);
    drawBackdrop(m.platform);

    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int shown = m.pixel(x, y);
            // A tile starts one past a multiple of five and is four pixels wide: the first covers
            // 1 to 4 and the next gap is at 5.
            if (x % 5 == 0 || y % 5 == 0) {
                ASSERT_EQ(shown, 99) << "gap pixel " << x << "," << y;
            } else {
                ASSERT_GE(shown, 100) << x << "," << y;
                ASSERT_LE(shown, 163) << x << "," << y;
            }
        }
    }
    // Within a tile the twelve ring pixels share one entry, the four centre pixels another.
    for (int tx = 1; tx <= 316; tx += 5) {
        for (int ty = 1; ty <= 196; ty += 5) {
            // The colours are random, so one sample of the ring and one of the centre serve as the
            // reference for the other pixels of the tile.
            const int ring = m.pixel(tx, ty), centre = m.pixel(tx + 1, ty + 1);
            for (int dy = 0; dy < 4; ++dy) {
                for (int dx = 0; dx < 4; ++dx) {
                    // Offsets 1 and 2 in both directions are the centre; offset 0 or 3 in either
                    // direction belongs to the ring.
                    const bool inner = dx >= 1 && dx <= 2 && dy >= 1 && dy <= 2;
                    ASSERT_EQ(m.pixel(tx + dx, ty + dy), inner ? centre : ring) << tx + dx << "," << ty + dy;
                }
            }
        }
    }
}

TEST(Backdrop, OnAClearedScreenTheGapsAreBlackAndTheLastTilesReachTheEdges) {
    RecordingMachine m;
    m.platform.clearScreen();
    m.platform.calls.clear();
    drawBackdrop(m.platform);
    EXPECT_EQ(m.pixel(0, 0), 0);
    EXPECT_EQ(m.pixel(5, 7), 0);
    EXPECT_EQ(m.pixel(7, 5), 0);
    EXPECT_EQ(m.pixel(315, 198), 0);
    EXPECT_EQ(m.pixel(317, 195), 0);
    for (const auto& [x, y] :
         {std::pair{1, 1}, std::pair{2, 2}, std::pair{319, 199}, std::pair{316, 196}, std::pair{318, 198}}) {
        EXPECT_GE(m.pixel(x, y), 100) << x << "," << y;
    }
    // No box reaches beyond x 319 or y 199: the loop stops before 320 and 200.
    const auto boxes = m.platform.callsOf(PlatformCall::DrawBox);
    // Two boxes for each of the 2,560 tiles, a ring and a centre. A missing last row or column
    // would show up here first.
    ASSERT_EQ(boxes.size(), 2u * kTiles);
    float right = 0, bottom = 0;
    for (const RecordedCall& box : boxes) {
        // Both corners of a box are considered, so the result doesn't depend on which one is
        // logged first.
        right = std::max({right, box.args[0], box.args[2]});
        bottom = std::max({bottom, box.args[1], box.args[3]});
    }
    // The last tile starts at 316 and ends at 316 + 3 = 319; downwards it is 196 + 3 = 199.
    EXPECT_EQ(right, 319.0f);
    EXPECT_EQ(bottom, 199.0f);
}

TEST(Backdrop, TwoRandomNumbersPerTileRingFirstColumnByColumn) {
    RecordingMachine m;
    m.platform.clearScreen();
    m.platform.calls.clear();
    drawBackdrop(m.platform);

    const std::vector<float> randoms = randomsOf(m.platform);
    ASSERT_EQ(randoms.size(), 5120u);

    // Each tile draws its two numbers, then its ring box, then its centre box.
    std::string pattern;
    for (const RecordedCall& call : m.platform.calls) {
        // Just the random draws and the boxes go into the pattern, so other logged calls between
        // them don't affect the comparison.
        if (call.kind == PlatformCall::RandomUnit) pattern += 'r';
        if (call.kind == PlatformCall::DrawBox) pattern += 'b';
    }
    std::string expectedPattern;
    for (int k = 0; k < kTiles; ++k) expectedPattern += "rrbb";
    // The order has to hold before the checks below make sense, because they find a tile's numbers
    // and boxes by position, at 2k and 2k + 1.
    ASSERT_EQ(pattern, expectedPattern);

    const auto boxes = m.platform.callsOf(PlatformCall::DrawBox);
    for (int k = 0; k < kTiles; ++k) {
        // Tile 41, for example, has 41 / 40 = 1 and 41 % 40 = 1, so it sits in the second column
        // and second row at 6,6.
        const int x = 1 + 5 * (k / kTileRows), y = 1 + 5 * (k % kTileRows);  // column by column, top down
        // The first number of the pair colours the ring, the second the centre. Swapping the two
        // draws would still give a valid mosaic, but not this one.
        const int ring = backdropEntry(randoms[2u * static_cast<std::size_t>(k)]);
        const int centre = backdropEntry(randoms[2u * static_cast<std::size_t>(k) + 1]);
        SCOPED_TRACE("tile at " + std::to_string(x) + "," + std::to_string(y));
        const RecordedCall& outer = boxes[2u * static_cast<std::size_t>(k)];
        const RecordedCall& inner = boxes[2u * static_cast<std::size_t>(k) + 1];
        ASSERT_EQ(outer.colour, ring);
        ASSERT_EQ(inner.colour, centre);
        ASSERT_EQ(outer.args, (std::array<float, 4>{float(x), float(y), float(x + 3), float(y + 3)}));
        ASSERT_EQ(inner.args, (std::array<float, 4>{float(x + 1), float(y + 1), float(x + 2), float(y + 2)}));
        // The log shows what was asked for; these two samples check that it also reached the
        // screen, at a ring corner and a centre corner.
        ASSERT_EQ(m.pixel(x + 3, y), ring);
        ASSERT_EQ(m.pixel(x + 2, y + 1), centre);
    }
}

TEST(Backdrop, EveryCallPicksFreshColours) {
    Machine m;
    drawBackdrop(m.platform);
    const IndexPixels first = m.platform.screen().pixels();
    drawBackdrop(m.platform);
    // The two screens would match only if each tile got the same ring and centre colours again.
    EXPECT_NE(m.platform.screen().pixels(), first);
}

// ---------------------------------------------------------------------------------
// shimmerPalette

TEST(Shimmer, GivesOneBackdropEntryAFreshPureRedAndDrawsNothing) {
    RecordingMachine m;
    // The mosaic gives the screen pixels that use the ramp entries. A shimmer changes how they
    // look through the palette while their indices stay as they are.
    drawBackdrop(m.platform);
    const IndexPixels pixels = m.platform.screen().pixels();
    const Palette before = m.platform.screen().palette();
    std::set<int> entriesTouched;
    // With 64 entries to hit, 3,000 rounds give each about 47 chances, enough for the
    // full-coverage check after the loop.
    for (int i = 0; i < 3000; ++i) {
        // Clearing in each round makes calls[0] to calls[2] the calls of the current shimmer.
        m.platform.calls.clear();
        shimmerPalette(m.platform);
        const auto& calls = m.platform.calls;
        // Exactly three calls leave no room for a drawing call.
        ASSERT_EQ(calls.size(), 3u);
        ASSERT_EQ(calls[0].kind, PlatformCall::RandomUnit);
        ASSERT_EQ(calls[1].kind, PlatformCall::RandomUnit);
        ASSERT_EQ(calls[2].kind, PlatformCall::SetPaletteEntry);
        // The entry is drawn first, the level second.
        const int entry = backdropEntry(calls[0].args[0]);
        // The level uses the same scaling as the entry without its base of 100, so a random 0.5
        // becomes level 32 and the range is 0 to 63.
        const int level = backdropEntry(calls[1].args[0]) - 100;
        ASSERT_EQ(calls[2].args[0], entry);
        ASSERT_EQ(calls[2].args[1], level);
        ASSERT_EQ(m.platform.screen().palette()[static_cast<std::size_t>(entry)],
                  (Rgb6{static_cast<std::uint8_t>(level), 0, 0}));
        entriesTouched.insert(entry);
    }
    // Sixty-four different entries with 100 as the lowest and 163 as the highest mean that the
    // whole ramp was reached and nothing outside it.
    EXPECT_EQ(entriesTouched.size(), 64u);
    EXPECT_EQ(*entriesTouched.begin(), 100);
    EXPECT_EQ(*entriesTouched.rbegin(), 163);
    EXPECT_EQ(m.platform.screen().pixels(), pixels);
    for (int index = 0; index < 256; ++index) {
        if (index < 100 || index > 163) {
            EXPECT_EQ(m.platform.screen().palette()[index], before[index]) << index;
        }
    }
}

// The shop loop shimmers once in every pass, after the pass's key has been handled and
// before the "OK" labels, and not in the pass that leaves the shop.
TEST(Shimmer, OncePerShopPassButNotInThePassThatLeaves) {
    RecordingMachine m;
    m.state.side(Side::Yellow).money = 156;
    m.platform.typeKeys(
        {"", "x", "q", "a", "8", "2", "4", "W", "X", "x", "x", "x", "x", "x", "a", "2", "2", "2", "2", "2", "2", "a"});
    runShop(m.platform, m.state);  // returns: both cursors on Ready and a buy key
    // An empty script shows that the loop ran through the whole key list and left on its last key,
    // not earlier.
    EXPECT_EQ(m.platform.scriptLeft(), 0u);

    // The log split at every key poll: segment i runs from poll i to poll i + 1.
    std::vector<std::vector<RecordedCall>> segments(1);
    for (const RecordedCall& call : m.platform.calls) {
        // The poll opens the new segment and is stored in it, so segments[i][0] is the poll itself
        // and its text is the key of that pass.
        if (call.kind == PlatformCall::PollKey) segments.emplace_back();
        segments.back().push_back(call);
    }
    ASSERT_EQ(segments.size(), 23u);  // the entry, then 22 passes

    // Whatever the shop draws before its first poll must come without a shimmer.
    for (const RecordedCall& call : segments[0]) ASSERT_NE(call.kind, PlatformCall::SetPaletteEntry);
    for (std::size_t i = 1; i < segments.size(); ++i) {
        SCOPED_TRACE("pass " + std::to_string(i) + ", key \"" + segments[i][0].text + "\"");
        const std::vector<RecordedCall>& pass = segments[i];
        // These hold positions within the pass, so a smaller number means an earlier call.
        std::vector<std::size_t> shimmers, labels, keyEffects;
        for (std::size_t j = 0; j < pass.size(); ++j) {
            const RecordedCall& call = pass[j];
            if (call.kind == PlatformCall::SetPaletteEntry) {
                shimmers.push_back(j);
                EXPECT_GE(call.args[0], 100);
                EXPECT_LE(call.args[0], 163);
                EXPECT_GE(call.args[1], 0);
                EXPECT_LE(call.args[1], 63);  // a pure red: no green or blue
            }
            if (call.kind == PlatformCall::PrintAt) labels.push_back(j);
            // A tone or a black filled box is taken as the sign that the key was acted on.
            if (call.kind == PlatformCall::PlayTone || (call.kind == PlatformCall::FillBox && call.colour == 0)) {
                keyEffects.push_back(j);
            }
        }
        // The last segment follows the key that leaves the shop, so the one-shimmer and two-label
        // checks below don't apply to it.
        if (i + 1 == segments.size()) {
            EXPECT_TRUE(shimmers.empty());  // the leaving pass draws nothing more
            EXPECT_TRUE(labels.empty());
            continue;
        }
        ASSERT_EQ(shimmers.size(), 1u);
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_LT(shimmers[0], labels[0]);
        // A pass whose key had no such effect goes through this loop without a check.
        for (std::size_t effect : keyEffects) EXPECT_LT(effect, shimmers[0]);
    }
}

}  // namespace
}  // namespace tarven::test
