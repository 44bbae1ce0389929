/*
 * Checks the overlay in three stages: overlayLines lays a notice and a hint out as rows of text,
 * drawOverlay turns rows into a screen-sized picture of ARGB words, and blendOverlay scales that
 * picture over a target of another size. overlayRowAt goes the opposite way, from a point in the
 * scaled area to a text row. Colours are compared as exact words, with alpha in the top byte.
 */
#include "platform/Overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Font8x8.h"

namespace tarven {
namespace {

std::uint32_t at(const OverlayPixels& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
}

TEST(Overlay, DrawsTheGamesGlyphsInCellsAndTheChoiceInverted) {
    OverlayText text;
    text.rows = {"A", "", "Quit"};
    // Rows count from 0 and are 8 pixels high, so the picked row covers y from 16 to 23.
    text.picked = 2;
    OverlayPixels pixels;
    drawOverlay(text, pixels);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The top bit of a font byte is the leftmost pixel: x = 0 tests 0x80 and x = 7 tests
            // 0x01.
            const bool ink = (kFont8x8['A'][static_cast<std::size_t>(y)] & (0x80u >> x)) != 0;
            EXPECT_EQ(at(pixels, x, y), ink ? 0xFFFFFFFFu : 0xE0000000u) << x << "," << y;
            // The picked row: black letters on light grey, across the whole row.
            const bool pickedInk = (kFont8x8['Q'][static_cast<std::size_t>(y)] & (0x80u >> x)) != 0;
            EXPECT_EQ(at(pixels, x, 16 + y), pickedInk ? 0xFF000000u : 0xFFAAAAAAu) << x << "," << y;
        }
    }
    // Far right of the four letters of the word, so the bar must run to the screen's edge.
    EXPECT_EQ(at(pixels, 319, 20), 0xFFAAAAAAu);
    EXPECT_EQ(at(pixels, 100, 199), 0xE0000000u) << "the panel covers the picture";
}

TEST(Overlay, AHintBacksOnlyItsOwnRowAndLeavesThePictureElsewhere) {
    const OverlayText hint = overlayLines("", "F1");
    ASSERT_EQ(hint.rows.size(), static_cast<std::size_t>(kOverlayRows));
    EXPECT_EQ(hint.rows.back(), " F1");
    // Not initialised, so the zeros expected below must be written by drawOverlay.
    OverlayPixels pixels;
    drawOverlay(hint, pixels);
    EXPECT_EQ(at(pixels, 100, 100), 0u);
    // The last row starts at 24 * 8 = 192; y = 191 is the last line that must stay clear.
    EXPECT_EQ(at(pixels, 0, 191), 0u);
    EXPECT_EQ(at(pixels, 0, 192), 0xFF000000u);
    EXPECT_EQ(at(pixels, 319, 199), 0xFF000000u);
    EXPECT_TRUE(overlayLines("", "").empty());
}

// A notice stands at the top, its words wrapped inside a column of margin on either side,
// the hint at the bottom as before.
TEST(Overlay, ANoticeIsWrappedFromTheTopRowDown) {
    struct Case {
        const char* notice;
        std::vector<std::string> top;
    };
    // A row holds 38 characters after its leading space. Lines break at spaces where they can, and
    // a word longer than a row is cut: the 42 letters of the last case split into 38 and 4.
    const Case cases[] = {
        {"replay 1:23 of 4:56", {" replay 1:23 of 4:56"}},
        {"the connection to 192.168.100.200:7436 was lost",
         {" the connection to 192.168.100.200:7436", " was lost"}},
        {"the other player's game went another way at poll 42; the game stops here (both machines keep their "
         "recordings)",
         {" the other player's game went another", " way at poll 42; the game stops here", " (both machines keep their recordings)"}},
        {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnop", {" abcdefghijklmnopqrstuvwxyzabcdefghijkl", " mnop"}},
    };
    for (const Case& c : cases) {
        const OverlayText text = overlayLines(c.notice, "F1: keys and menu");
        ASSERT_EQ(text.rows.size(), static_cast<std::size_t>(kOverlayRows));
        EXPECT_FALSE(text.panel);
        // Stops before the last row, which belongs to the hint; rows below the notice must be
        // empty.
        for (std::size_t row = 0; row + 1 < text.rows.size(); ++row) {
            EXPECT_EQ(text.rows[row], row < c.top.size() ? c.top[row] : "") << c.notice << ", row " << row;
            EXPECT_LE(text.rows[row].size(), static_cast<std::size_t>(kOverlayColumns - 1));
        }
        EXPECT_EQ(text.rows.back(), " F1: keys and menu");
    }
}

// Blends over a picture of one colour in an area of `area`, and returns it.
std::vector<std::uint32_t> blended(const OverlayPixels& overlay, PixelSize area, std::uint32_t under, bool abgr) {
    std::vector<std::uint32_t> target(static_cast<std::size_t>(area.width * area.height), under);
    // The target is exactly as large as the area, so its rows are area.width words long.
    blendOverlay(overlay, target.data(), area.width, area, abgr);
    return target;
}

TEST(Overlay, BlendsEachPixelAsTheBlockItsSourcePixelCoversInEitherChannelOrder) {
    OverlayPixels overlay{};
    overlay[0] = 0xFFFF0000u;                                   // opaque red at (0,0)
    overlay[static_cast<std::size_t>(kScreenWidth + 1)] = 0x80FFFFFFu;  // half white at (1,1)
    // At twice the size, source pixel (1,1) covers x and y from 2 to 3.
    const PixelSize twice{640, 400};
    const std::vector<std::uint32_t> argb = blended(overlay, twice, 0xFF000000u, false);
    const auto px = [&](const std::vector<std::uint32_t>& t, int x, int y) { return t[static_cast<std::size_t>(y * 640 + x)]; };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_EQ(px(argb, x, y), 0xFFFF0000u) << x << "," << y;
    }
    EXPECT_EQ(px(argb, 2, 0), 0xFF000000u) << "clear leaves the picture";
    // Alpha 0x80 of white over black gives 255 * 128 / 255 = 128, which is 0x80 in each channel.
    EXPECT_EQ(px(argb, 2, 2), 0xFF808080u);
    EXPECT_EQ(px(argb, 3, 3), 0xFF808080u);
    EXPECT_EQ(px(argb, 4, 4), 0xFF000000u);
    // A canvas's words hold R, G, B, A in memory: red is the low byte.
    const std::vector<std::uint32_t> abgr = blended(overlay, twice, 0xFF000000u, true);
    EXPECT_EQ(px(abgr, 1, 1), 0xFF0000FFu);
}

TEST(Overlay, CoversAnAreaOfAnySizeAndSaysWhichRowIsUnderThePointer) {
    OverlayPixels overlay;
    overlay.fill(0xFFFFFFFFu);
    // These sizes include scales that are not whole numbers, such as 1000 / 320 = 3.125. Any pixel
    // missed by rounding would keep the black underneath.
    for (const PixelSize area : {PixelSize{320, 240}, PixelSize{1000, 750}, PixelSize{1440, 1080}}) {
        for (std::uint32_t word : blended(overlay, area, 0xFF000000u, false)) ASSERT_EQ(word, 0xFFFFFFFFu);
    }
    // The area spans x from 80 to 879, and each of its 25 rows is 600 / 25 = 24 pixels high, so y
    // = 23 is still row 0 and y = 24 is row 1. Points beside the area give -1.
    const PixelRect area{80, 0, 800, 600};
    EXPECT_EQ(overlayRowAt(area, 79, 10), -1);
    EXPECT_EQ(overlayRowAt(area, 80, 0), 0);
    EXPECT_EQ(overlayRowAt(area, 500, 23), 0);
    EXPECT_EQ(overlayRowAt(area, 500, 24), 1);
    EXPECT_EQ(overlayRowAt(area, 879, 599), kOverlayRows - 1);
    EXPECT_EQ(overlayRowAt(area, 880, 300), -1);
}

}  // namespace
}  // namespace tarven
