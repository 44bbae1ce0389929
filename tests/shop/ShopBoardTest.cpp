// The shop board: the frame and icons, the money and price bars, the menu rows with
// arrows and stock dots, and the "OK" labels.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "drawing/Widgets.h"
#include "platform/Font8x8.h"
#include "shop/ShopBoard.h"

namespace tarven::test {
namespace {

// Both tables are indexed by menu row, 1 to 7; entry 0 only fills the gap, so loops over the rows
// start at 1.
constexpr int kRowY[8] = {0, 35, 55, 75, 95, 115, 130, 170};
constexpr float kRowPrice[8] = {0, 10, 20, 30, 50, 70, 100, 1};

// The picture a screen should show, drawn with plain loops.
struct Canvas {
    std::array<int, kScreenWidth * kScreenHeight> pixels;
    explicit Canvas(int colour) { pixels.fill(colour); }
    // No bounds check: an x past the right edge lands on the next line, so callers must stay on
    // the screen.
    void set(int x, int y, int colour) { pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = colour; }
    // Both corners are included, so fill(35, 95, 35, 95, c) colours exactly one pixel.
    void fill(int l, int t, int r, int b, int colour) {
        for (int y = t; y <= b; ++y) {
            for (int x = l; x <= r; ++x) set(x, y, colour);
        }
    }
    // Uses the same inclusive corners as fill, so an outline drawn after a fill of the same box
    // replaces its outermost pixels.
    void outline(int l, int t, int r, int b, int colour) {
        for (int x = l; x <= r; ++x) {
            set(x, t, colour);
            set(x, b, colour);
        }
        for (int y = t; y <= b; ++y) {
            set(l, y, colour);
            set(r, y, colour);
        }
    }
};

// ASSERT_EQ leaves this helper at the first wrong pixel, giving one message with its position
// instead of one per pixel. The calling test still runs on.
void expectScreen(const Screen& screen, const Canvas& expected) {
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            ASSERT_EQ(screen.pixel(x, y), expected.pixels[static_cast<std::size_t>(y * kScreenWidth + x)])
                << x << "," << y;
        }
    }
}

// ---------------------------------------------------------------------------------
// drawShopFrame

TEST(ShopFrame, SixBlackBoxesWithWhiteBordersAndTheIcons) {
    Machine m;
    paintBackground(m.platform);
    drawShopFrame(m.platform);

    Canvas expected(kBackground);
    const int boxes[6][4] = {{20, 20, 100, 150},  {20, 160, 100, 180}, {110, 20, 120, 180},
                             {200, 20, 210, 180}, {220, 20, 300, 150}, {220, 160, 300, 180}};
    // The fills must come before the outlines, which share their corners; the other way round the
    // white borders would be painted over.
    for (const auto& b : boxes) expected.fill(b[0], b[1], b[2], b[3], 0);
    for (const auto& b : boxes) expected.outline(b[0], b[1], b[2], b[3], 15);
    // Unit icons: Yellow outline (6) and fill (14), Green outline (2) and fill (10).
    const int icons[4][4][4] = {
        {{31, 31, 39, 39}, {32, 32, 38, 38}, {231, 31, 239, 39}, {232, 32, 238, 38}},
        {{32, 52, 38, 58}, {33, 53, 37, 57}, {232, 52, 238, 58}, {233, 53, 237, 57}},
        {{33, 73, 37, 77}, {34, 74, 36, 76}, {233, 73, 237, 77}, {234, 74, 236, 76}},
        {{34, 94, 36, 96}, {35, 95, 35, 95}, {234, 94, 236, 96}, {235, 95, 235, 95}},
    };
    // Each row holds Yellow's outline and fill, then Green's, 200 pixels further right. A fill
    // lies one pixel inside its outline, so the smallest icon, outlined from (34, 94) to (36, 96),
    // has only (35, 95) left to fill.
    for (const auto& row : icons) {
        expected.outline(row[0][0], row[0][1], row[0][2], row[0][3], 6);
        expected.fill(row[1][0], row[1][1], row[1][2], row[1][3], 14);
        expected.outline(row[2][0], row[2][1], row[2][2], row[2][3], 2);
        expected.fill(row[3][0], row[3][1], row[3][2], row[3][3], 10);
    }
    // SteadyAim: four pixels around a centre that stays black.
    for (const auto& [x, y] : {std::pair{34, 115}, std::pair{36, 115}, std::pair{35, 114}, std::pair{35, 116}}) {
        expected.set(x, y, 14);
        expected.set(x + 200, y, 10);
    }
    // HeavyShell: magenta rim, bright magenta core, for both sides.
    expected.outline(30, 129, 40, 131, 5);
    expected.outline(230, 129, 240, 131, 5);
    // The rim spans y 129 to 131, which leaves a single inner line at y 130, from x 31 to 39.
    for (int x = 31; x <= 39; ++x) {
        expected.set(x, 130, 13);
        expected.set(x + 200, 130, 13);
    }

    expectScreen(m.platform.screen(), expected);
    EXPECT_EQ(m.pixel(35, 115), 0);
    EXPECT_EQ(m.pixel(235, 115), 0);
}

// ---------------------------------------------------------------------------------
// redrawShopBoard: bars

struct BarCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Stay within 0 to 156: at 156 the bar's top is y 22, still inside the strip.
    float yellowMoney;
    int yellowRow;
    float greenMoney;
    int greenRow;
};

// GoogleTest calls this to show the parameter; without it a failing case would be printed as raw
// bytes.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class BarStrips : public ::testing::TestWithParam<BarCase> {};

// In each strip's interior only the two bars, standing on y = 178, v + 1 rows tall.
void expectStrip(const Screen& screen, int interiorLeft, int moneyLeft, float money, int moneyColour, int priceLeft,
                 float price, int priceColour) {
    for (int y = 21; y <= 179; ++y) {
        for (int x = interiorLeft; x <= interiorLeft + 8; ++x) {
            int expected = 0;
            const bool onBase = y <= 178;
            if (x >= moneyLeft && x <= moneyLeft + 2 && onBase && y >= 178 - static_cast<int>(money))
                expected = moneyColour;
            if (x >= priceLeft && x <= priceLeft + 2 && onBase && y >= 178 - static_cast<int>(price))
                expected = priceColour;
            ASSERT_EQ(screen.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_P(BarStrips, ShowMoneyAgainstThePriceUnderTheCursor) {
    const BarCase& c = GetParam();
    Machine m;
    drawShopFrame(m.platform);
    m.state.side(Side::Yellow).money = c.yellowMoney;
    m.state.side(Side::Yellow).shopRow = static_cast<float>(c.yellowRow);
    m.state.side(Side::Green).money = c.greenMoney;
    m.state.side(Side::Green).shopRow = static_cast<float>(c.greenRow);
    redrawShopBoard(m.platform, m.state);

    // The price comes from the test's own table, so the board's idea of a row's price is checked
    // too, both in shownPrice and in the bar's height.
    const float yellowPrice = kRowPrice[c.yellowRow], greenPrice = kRowPrice[c.greenRow];
    EXPECT_EQ(m.state.side(Side::Yellow).shownPrice, yellowPrice);
    EXPECT_EQ(m.state.side(Side::Green).shownPrice, greenPrice);
    {
        SCOPED_TRACE("Yellow strip");
        expectStrip(m.platform.screen(), 111, 112, c.yellowMoney, 14, 116, yellowPrice, 6);
    }
    {
        SCOPED_TRACE("Green strip");
        // Green's strip mirrors Yellow's: the price bar stands on the left at x 202 and the money
        // bar on the right at x 206.
        expectStrip(m.platform.screen(), 201, 206, c.greenMoney, 10, 202, greenPrice, 2);
    }
}

// Between them the cases put each side's cursor on every row from 1 to 7.
const BarCase kBarCases[] = {
    {"MoneyZeroIsOneRow", 0, 1, 0, 1}, {"StartingMoney", 50, 1, 50, 1}, {"MoneyCapReachesRow22", 156, 1, 156, 1},
    {"Rows2And6", 156, 2, 100, 6},     {"Rows3And5", 30, 3, 70, 5},     {"Rows4And4", 7, 4, 120, 4},
    {"Rows5And3", 100, 5, 1, 3},       {"Rows6And2", 156, 6, 0, 2},     {"BothOnReady", 1, 7, 20, 7},
};

INSTANTIATE_TEST_SUITE_P(ShopBoard, BarStrips, ::testing::ValuesIn(kBarCases),
                         [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// redrawShopBoard: arrows and stock dots

// Whether the arrow with its tip at (x, y) is fully drawn (1), fully erased (0), or neither (-1).
int arrowState(const Screen& screen, int x, int y) {
    // The arrow opens to the right from its tip: step i looks at three neighbouring pixels, white,
    // light and dark grey, on the lines i above and i below. At i = 5 these are x + 5 to x + 7 on
    // y - 5 and y + 5. A partly erased arrow clears both flags and gives -1, which matches neither
    // expected value.
    bool drawn = true, erased = true;
    for (int i = 0; i <= 5; ++i) {
        for (int row : {y - i, y + i}) {
            drawn = drawn && screen.pixel(x + i, row) == 15 && screen.pixel(x + i + 1, row) == 7 &&
                    screen.pixel(x + i + 2, row) == 8;
            erased = erased && screen.pixel(x + i, row) == 0 && screen.pixel(x + i + 1, row) == 0 &&
                     screen.pixel(x + i + 2, row) == 0;
        }
    }
    return drawn ? 1 : erased ? 0 : -1;
}

TEST(ShopMenuRows, OnlyTheCursorRowKeepsItsArrow) {
    const std::pair<int, int> cases[] = {{1, 1}, {3, 3}, {7, 5}, {6, 7}, {2, 4}};
    for (const auto& [yellowRow, greenRow] : cases) {
        SCOPED_TRACE("rows " + std::to_string(yellowRow) + "," + std::to_string(greenRow));
        Machine m;
        drawShopFrame(m.platform);
        // The frame leaves these places black, so without arrows put there first, a redraw that
        // erased nothing would still pass.
        for (int row = 1; row <= 7; ++row) {  // arrows left by earlier passes everywhere
            drawSelectionArrow(m.platform, 90, static_cast<float>(kRowY[row]), 1);
            drawSelectionArrow(m.platform, 290, static_cast<float>(kRowY[row]), 1);
        }
        m.state.side(Side::Yellow).shopRow = static_cast<float>(yellowRow);
        m.state.side(Side::Green).shopRow = static_cast<float>(greenRow);
        redrawShopBoard(m.platform, m.state);
        for (int row = 1; row <= 7; ++row) {
            EXPECT_EQ(arrowState(m.platform.screen(), 90, kRowY[row]), row == yellowRow ? 1 : 0)
                << "Yellow row " << row;
            EXPECT_EQ(arrowState(m.platform.screen(), 290, kRowY[row]), row == greenRow ? 1 : 0) << "Green row " << row;
        }
    }
}

TEST(ShopMenuRows, StockDotsCountUnitsAndOwnedUpgrades) {
    Machine m;
    drawShopFrame(m.platform);
    SideState& yellow = m.state.side(Side::Yellow);
    SideState& green = m.state.side(Side::Green);
    // The entries follow menu rows 1 to 4, as the expected counts below show.
    yellow.stock = {5, 0, 3, 1};
    // An upgrade flag counts like a stock of 0 or 1, so an owned upgrade shows one dot.
    yellow.hasSteadyAim = 1;
    yellow.hasHeavyShell = 0;
    green.stock = {0, 5, 1, 2};
    green.hasSteadyAim = 0;
    green.hasHeavyShell = 1;
    yellow.shopRow = green.shopRow = 7;
    redrawShopBoard(m.platform, m.state);

    const int yellowCounts[8] = {0, 5, 0, 3, 1, 1, 0, 0};
    const int greenCounts[8] = {0, 0, 5, 1, 2, 0, 1, 0};
    for (int row = 1; row <= 7; ++row) {
        // Each pair holds a pointer to its counts, since std::pair's deduction turns the arrays
        // into pointers.
        for (const auto& [originX, counts] : {std::pair{50, yellowCounts}, std::pair{250, greenCounts}}) {
            for (int j = 1; j <= 5; ++j) {
                // Dots sit 5 pixels apart, at x 55, 60, 65, 70 and 75 for Yellow. With a count of
                // 3, the first three are lit and the places at 70 and 75 must be empty.
                const int x = originX + 5 * j, y = kRowY[row];
                SCOPED_TRACE("row " + std::to_string(row) + " dot at " + std::to_string(x));
                if (j <= counts[row]) {
                    EXPECT_EQ(m.pixel(x, y), 15);
                    for (const auto& [rx, ry] :
                         {std::pair{x - 1, y}, std::pair{x + 1, y}, std::pair{x, y - 1}, std::pair{x, y + 1}}) {
                        // The four direct neighbours may have any colour from 16 to 30; the
                        // corners are not checked for a lit dot.
                        EXPECT_GE(m.pixel(rx, ry), 16);
                        EXPECT_LE(m.pixel(rx, ry), 30);
                    }
                } else {
                    // An empty place must be black over its whole 3 by 3 block, corners included.
                    EXPECT_EQ(countPixels(m.platform.screen(), x - 1, y - 1, x + 1, y + 1, 0), 9);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------
// drawReadyLabels

// Checks that every glyph pixel of "OK" at text row 22, `column` has `colour`.
void expectOkLabel(const Screen& screen, int column, int colour) {
    const std::string text = "OK";
    int glyphPixels = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Text columns and rows count from 1, in cells of 8 pixels: column 5 puts the O at x 32
        // and the K at x 40, and row 22 starts at y 168.
        const int left = 8 * (column - 1 + static_cast<int>(i)), top = 8 * 21;
        for (int gy = 0; gy < 8; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                // The highest bit of a glyph byte is its leftmost pixel.
                const bool ink = (kFont8x8[static_cast<unsigned char>(text[i])][gy] & (0x80 >> gx)) != 0;
                const int shown = screen.pixel(left + gx, top + gy);
                if (ink) {
                    ++glyphPixels;
                    ASSERT_EQ(shown, colour) << left + gx << "," << top + gy;
                } else {
                    ASSERT_EQ(shown, 0) << left + gx << "," << top + gy;
                }
            }
        }
    }
    // Guards against blank glyphs, with which the loops above would accept an empty label in any
    // colour.
    EXPECT_GT(glyphPixels, 0);
}

TEST(ReadyLabels, WhiteWhileTheSideIsOnReadyElseItsDarkShade) {
    // Row 6 is the neighbour of Ready and must still give the dark shade; the mixed cases show
    // that each side's label follows its own cursor.
    const struct {
        int yellowRow, greenRow, yellowColour, greenColour;
    } cases[] = {{1, 1, 6, 2}, {7, 1, 15, 2}, {6, 7, 6, 15}, {7, 7, 15, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE("rows " + std::to_string(c.yellowRow) + "," + std::to_string(c.greenRow));
        Machine m;
        drawShopFrame(m.platform);
        m.state.side(Side::Yellow).shopRow = static_cast<float>(c.yellowRow);
        m.state.side(Side::Green).shopRow = static_cast<float>(c.greenRow);
        // Held by value, since the labels are about to be drawn on the machine's own screen.
        const Screen before = m.platform.screen();
        drawReadyLabels(m.platform, m.state);
        expectOkLabel(m.platform.screen(), 5, c.yellowColour);
        expectOkLabel(m.platform.screen(), 30, c.greenColour);
        // Nothing outside the two labels (x 32-47 and 232-247, y 168-175) changes.
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                // Two glyphs of 8 pixels make each label 16 wide: column 5 covers x 32 to 47, and
                // column 30 starts at 8 * 29 = 232.
                const bool inLabel = y >= 168 && y <= 175 && ((x >= 32 && x <= 47) || (x >= 232 && x <= 247));
                if (!inLabel) {
                    ASSERT_EQ(m.pixel(x, y), before.pixel(x, y)) << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarven::test
