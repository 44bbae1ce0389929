// Start-up as the whole program runs it: seed, mode, red ramp, the starting state as the
// first shop shows it, and the two ways out of the first shop.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CallRecorder.h"
#include "TestSupport.h"

namespace tarven::test {
namespace {

std::vector<std::string> repeat(const std::string& key, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

// Runs the program until the scripted keys are used up.
RunEnd runWithKeys(HeadlessPlatform& platform, const std::vector<std::string>& keys) {
    platform.typeKeys(keys);
    platform.endWhenScriptDone(true);
    return runHeadless(platform);
}

TEST(Startup, SeedsThenSetsTheModeThenLoadsTheRedRampBeforeDrawing) {
    RecordingPlatform platform;
    ASSERT_EQ(runWithKeys(platform, {}), RunEnd::ScriptExhausted);
    const auto& calls = platform.calls;
    ASSERT_GT(calls.size(), 67u);
    EXPECT_EQ(calls[0].kind, PlatformCall::SeedRandom);  // before any random number
    EXPECT_EQ(calls[1].kind, PlatformCall::SetGraphicsMode);
    for (int i = 0; i < 64; ++i) {
        const RecordedCall& call = calls[static_cast<std::size_t>(2 + i)];
        ASSERT_EQ(call.kind, PlatformCall::SetPaletteEntry) << i;
        EXPECT_EQ(call.args[0], 100 + i);
        EXPECT_EQ(call.args[1], i);
    }
    EXPECT_EQ(calls[66].kind, PlatformCall::ClearScreen);  // the shop entry
}

TEST(Startup, TheFirstScreenStartsFromTheDefaultPaletteWithTheRampInIt) {
    HeadlessPlatform platform;
    std::optional<Palette> atFirstClear;
    platform.onCall = [&](PlatformCall call) {
        if (call == PlatformCall::ClearScreen && !atFirstClear) atFirstClear = platform.screen().palette();
    };
    runWithKeys(platform, {});
    ASSERT_TRUE(atFirstClear.has_value());

    HeadlessPlatform reference;
    reference.setGraphicsMode();
    for (int index = 0; index < 256; ++index) {
        const Rgb6 expected = index >= 100 && index <= 163
                                  ? Rgb6{static_cast<std::uint8_t>(index - 100), 0, 0}
                                  : reference.screen().palette()[static_cast<std::size_t>(index)];
        EXPECT_EQ((*atFirstClear)[static_cast<std::size_t>(index)], expected) << index;
    }
}

// The first pass of the first shop: 50 money, two Large and one Medium for each side,
// both cursors on row 1, over a fresh mosaic.
TEST(Startup, TheFirstShopShowsTheStartingState) {
    HeadlessPlatform platform;
    ASSERT_EQ(runWithKeys(platform, {}), RunEnd::ScriptExhausted);
    const Screen& screen = platform.screen();

    struct SideView {
        int moneyX, priceX, dotsX, arrowX, light, dark;
    };
    for (const SideView& side : {SideView{112, 116, 50, 90, 14, 6}, SideView{206, 202, 250, 290, 10, 2}}) {
        SCOPED_TRACE(side.moneyX);
        // Money 50: y 128 to 178; row 1's price 10: y 168 to 178.
        EXPECT_EQ(countPixels(screen, side.moneyX, 128, side.moneyX + 2, 178, side.light), 3 * 51);
        EXPECT_EQ(countPixels(screen, side.moneyX, 21, side.moneyX + 2, 127, 0), 3 * 107);
        EXPECT_EQ(countPixels(screen, side.priceX, 168, side.priceX + 2, 178, side.dark), 3 * 11);
        EXPECT_EQ(countPixels(screen, side.priceX, 21, side.priceX + 2, 167, 0), 3 * 147);
        // Dots: two on the Large row, one on the Medium row, none below.
        const int rowY[] = {35, 55, 75, 95, 115, 130};
        const int dots[] = {2, 1, 0, 0, 0, 0};
        for (int row = 0; row < 6; ++row) {
            for (int j = 1; j <= 5; ++j) {
                EXPECT_EQ(screen.pixel(side.dotsX + 5 * j, rowY[row]), j <= dots[row] ? 15 : 0)
                    << "row " << row + 1 << " dot " << j;
            }
        }
        // The arrow on row 1 only: its white tip.
        EXPECT_EQ(screen.pixel(side.arrowX, 35), 15);
        for (int y : {55, 75, 95, 115, 130, 170}) EXPECT_EQ(screen.pixel(side.arrowX, y), 0) << y;
    }
    EXPECT_GE(screen.pixel(1, 1), 100);  // the mosaic around the frame
    EXPECT_LE(screen.pixel(1, 1), 163);
    EXPECT_EQ(screen.pixel(5, 7), 0);
}

TEST(Startup, TheSeedDecidesTheMosaic) {
    auto firstShop = [](std::uint64_t seed) {
        HeadlessPlatform platform(seed);
        runWithKeys(platform, {});
        return platform.screen().pixels();
    };
    EXPECT_EQ(firstShop(3600), firstShop(3600));
    EXPECT_NE(firstShop(3600), firstShop(3601));
}

TEST(Startup, EscapeInTheFirstShopEndsTheProgramOnABlackScreen) {
    HeadlessPlatform platform;
    EXPECT_EQ(runWithKeys(platform, {"x", std::string(1, '\x1b'), "x"}), RunEnd::EndProgram);
    EXPECT_TRUE(platform.ended());
    EXPECT_EQ(countPixels(platform.screen(), 0, 0, 319, 199, 0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(platform.scriptLeft(), 1u);
}

// The shop ends and placement begins: the battle screen with Yellow's smallest unit, its
// one Medium, waiting at Yellow's start point.
class StartupToPlacement : public ::testing::TestWithParam<std::string> {};

TEST_P(StartupToPlacement, BothCursorsOnReadyAndABuyKeyGoOnToPlacement) {
    HeadlessPlatform platform;
    std::vector<std::string> keys = repeat("x", 6);
    for (const std::string& key : repeat("2", 6)) keys.push_back(key);
    keys.push_back(GetParam());
    ASSERT_EQ(runWithKeys(platform, keys), RunEnd::ScriptExhausted);
    const Screen& screen = platform.screen();
    // The shop's foot box is gone: the mosaic shows there now.
    EXPECT_GE(screen.pixel(21, 161), 100);
    EXPECT_EQ(screen.pixel(20, 20), 15);                     // the field's frame
    EXPECT_EQ(countPixels(screen, 57, 82, 63, 88, 6), 24);   // a Medium's outline
    EXPECT_EQ(countPixels(screen, 58, 83, 62, 87, 14), 25);  // and its interior
    EXPECT_EQ(countPixels(screen, 21, 21, 299, 149, 2), 0);  // nothing of Green's yet
}

INSTANTIATE_TEST_SUITE_P(Startup, StartupToPlacement, ::testing::Values("a", "A", "4"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.param == "4"   ? std::string("GreenFour")
                                    : info.param == "a" ? std::string("YellowA")
                                                        : std::string("YellowUpperA");
                         });

TEST(Startup, OnlyYellowOnReadyStaysInTheShop) {
    HeadlessPlatform platform;
    std::vector<std::string> keys = repeat("x", 6);
    keys.push_back("a");
    keys.push_back("4");
    ASSERT_EQ(runWithKeys(platform, keys), RunEnd::ScriptExhausted);
    EXPECT_EQ(platform.screen().pixel(21, 161), 0);   // inside the shop's foot box
    EXPECT_EQ(platform.screen().pixel(20, 160), 15);  // its border
    // Green's buy key on row 1 bought a third Large: three dots on Green's Large row.
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(platform.screen().pixel(250 + 5 * j, 35), 15) << j;
}

}  // namespace
}  // namespace tarven::test
