// The display services: pixels of the primitives, clipping, rounding, text cells and
// the palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "platform/Font8x8.h"

namespace tarven::test {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Must differ from kBackground and from 0, or pixelsOf would also pick up pixels that the tested
// call never drew.
constexpr int kInk = 7;

bool onScreen(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }

// Every pixel of `colour`, as (x, y).
PixelSet pixelsOf(const Screen& screen, int colour) {
    // A set has no order of drawing and no duplicates, so two shapes are equal exactly when they
    // cover the same pixels.
    PixelSet found;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (screen.pixel(x, y) == colour) found.insert({x, y});
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------
// Boxes, filled boxes, lines and circles: exactly the pixels of the ideal shape that
// lie on the screen, in the current colour, and nothing else.

enum class Shape { Box, Fill, Line, Circle0, Circle1 };

// There is no radius field: the two circle shapes carry it in the enumerator, and their x2 and y2
// stay 0.
struct ShapeCase {
    const char* name;
    Shape shape;
    int x1, y1, x2, y2;  // circles use only x1, y1
};

// googletest finds this overload by argument type and prints the case's name in a failure instead
// of the struct's bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

// Works out the expected pixels from the geometry alone, without calling the platform, so that the
// drawing code is not compared with itself.
PixelSet idealPixels(const ShapeCase& c) {
    PixelSet ideal;
    // All shapes go through this clip. A shape wholly outside gives an empty set, and so does the
    // box from (-1, -1) to (320, 200), whose four edges all lie one pixel off the screen.
    auto put = [&ideal](int x, int y) {
        if (onScreen(x, y)) ideal.insert({x, y});
    };
    // Sorting the corners makes their order irrelevant for boxes and fills. Lines use the raw end
    // points below, because their direction matters for the step signs.
    const int left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
    const int top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
    switch (c.shape) {
        case Shape::Box:
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) {
                    // With corners (2, 2) and (3, 3) each of the four pixels is on an edge, so the
                    // smallest boxes have no interior.
                    if (x == left || x == right || y == top || y == bottom) put(x, y);
                }
            }
            break;
        case Shape::Fill:
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) put(x, y);
            }
            break;
        case Shape::Line: {
            const int dx = c.x2 - c.x1, dy = c.y2 - c.y1;
            // The game draws only horizontal, vertical and 45-degree lines.
            EXPECT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) << c.name;
            // One step per pixel along the longer axis. From (90, 35) to (95, 30) that is 5 steps
            // with sx = 1 and sy = -1, giving six pixels with both ends. Equal end points give 0
            // steps, and the loop still puts one pixel.
            const int steps = std::max(std::abs(dx), std::abs(dy));
            const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
            for (int i = 0; i <= steps; ++i) put(c.x1 + i * sx, c.y1 + i * sy);
            break;
        }
        case Shape::Circle0: put(c.x1, c.y1); break;
        case Shape::Circle1:
            // Each neighbour is clipped by itself: around (0, 0) only (1, 0) and (0, 1) remain.
            put(c.x1 - 1, c.y1);
            put(c.x1 + 1, c.y1);
            put(c.x1, c.y1 - 1);
            put(c.x1, c.y1 + 1);
            break;
    }
    return ideal;
}

// Has to stay in step with idealPixels: a new Shape needs a case in both, or the test compares a
// drawn shape with an empty set or the reverse.
void drawShape(Platform& platform, const ShapeCase& c) {
    const auto x1 = static_cast<float>(c.x1), y1 = static_cast<float>(c.y1);
    const auto x2 = static_cast<float>(c.x2), y2 = static_cast<float>(c.y2);
    switch (c.shape) {
        case Shape::Box: platform.drawBox(x1, y1, x2, y2); break;
        case Shape::Fill: platform.fillBox(x1, y1, x2, y2); break;
        case Shape::Line: platform.drawLine(x1, y1, x2, y2); break;
        case Shape::Circle0: platform.drawCircle(x1, y1, 0); break;
        case Shape::Circle1: platform.drawCircle(x1, y1, 1); break;
    }
}

class PrimitivePixels : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PrimitivePixels, DrawExactlyTheShapeClippedToTheScreen) {
    const ShapeCase& c = GetParam();
    Machine m;
    paintBackground(m.platform);
    m.platform.setDrawColor(kInk);
    drawShape(m.platform, c);

    // The two checks work together. The first fixes which pixels have the ink, the second that all
    // others still have the background, so no third colour can slip in. For the fill from (10, 20)
    // to (30, 40) that is 21 x 21 = 441 ink pixels and 64000 - 441 = 63559 of background.
    const PixelSet expected = idealPixels(c);
    EXPECT_EQ(pixelsOf(m.platform.screen(), kInk), expected);
    // Nothing else is touched: the circle's centre and a box's interior keep their colour.
    EXPECT_EQ(countPixels(m.platform.screen(), 0, 0, 319, 199, kBackground),
              kScreenWidth * kScreenHeight - static_cast<int>(expected.size()));
}

const ShapeCase kShapeCases[] = {
    // Corners in any order give the same rectangle.
    {"BoxCornersInOrder", Shape::Box, 10, 20, 30, 40},
    {"BoxCornersSwapped", Shape::Box, 30, 40, 10, 20},
    {"BoxCornersMixedA", Shape::Box, 10, 40, 30, 20},
    {"BoxCornersMixedB", Shape::Box, 30, 20, 10, 40},
    {"FillCornersInOrder", Shape::Fill, 10, 20, 30, 40},
    {"FillCornersSwapped", Shape::Fill, 30, 40, 10, 20},
    {"FillCornersMixedA", Shape::Fill, 10, 40, 30, 20},
    {"FillCornersMixedB", Shape::Fill, 30, 20, 10, 40},
    {"BoxEqualCornersIsOnePixel", Shape::Box, 50, 60, 50, 60},
    {"FillEqualCornersIsOnePixel", Shape::Fill, 50, 60, 50, 60},
    {"BoxOneRowHigh", Shape::Box, 112, 178, 114, 178},
    {"BoxTwoByTwo", Shape::Box, 2, 2, 3, 3},
    // Lines include both end points, in either direction.
    {"LineHorizontal", Shape::Line, 10, 50, 20, 50},
    {"LineHorizontalReversed", Shape::Line, 20, 50, 10, 50},
    {"LineVertical", Shape::Line, 7, 3, 7, 9},
    {"LineDiagonalDown", Shape::Line, 90, 35, 95, 40},
    {"LineDiagonalUp", Shape::Line, 90, 35, 95, 30},
    {"LineDiagonalReversed", Shape::Line, 95, 40, 90, 35},
    {"LineDiagonalUpReversed", Shape::Line, 95, 30, 90, 35},
    {"LineSinglePoint", Shape::Line, 5, 5, 5, 5},
    // Radius 0 is the centre, radius 1 the four neighbours without it.
    {"CircleRadius0", Shape::Circle0, 100, 100, 0, 0},
    {"CircleRadius1", Shape::Circle1, 100, 100, 0, 0},
    // Clipping: off-screen pixels are dropped, the rest of the shape stays.
    {"FillOverBottomRightCorner", Shape::Fill, 310, 190, 330, 210},
    {"FillOverTopLeftCorner", Shape::Fill, -10, -10, 2, 3},
    {"BoxLeftEdgeOffScreen", Shape::Box, -5, 10, 10, 20},
    {"BoxTopEdgeOffScreen", Shape::Box, 300, -3, 330, 5},
    {"BoxAroundTheWholeScreen", Shape::Box, -1, -1, 320, 200},
    {"BoxFarOffScreen", Shape::Box, 400, 400, 500, 500},
    {"LineLeavingRight", Shape::Line, 315, 100, 325, 110},
    {"LineEnteringTopLeft", Shape::Line, -3, -3, 2, 2},
    {"CircleAtTopLeftCorner", Shape::Circle1, 0, 0, 0, 0},
    {"CircleAtBottomRightCorner", Shape::Circle1, 319, 199, 0, 0},
    {"CircleRadius0OffScreen", Shape::Circle0, -1, 50, 0, 0},
};

// The name field becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screen, PrimitivePixels, ::testing::ValuesIn(kShapeCases),
                         [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// A real coordinate goes to the nearest pixel, an exact half to the even one.

struct RoundingCase {
    // The halves in the table are exact in a float, so they are true ties; 10.49 and 10.51 lie
    // clearly on either side of one.
    float coordinate;
    int rounded;
};

TEST(ScreenRounding, FractionalCoordinatesRoundHalfToEven) {
    const RoundingCase cases[] = {
        {84.5f, 84},   {85.5f, 86},   {0.5f, 0},     {1.5f, 2},     {2.5f, 2},     {3.5f, 4},
        {10.49f, 10},  {10.51f, 11},  {7.0f, 7},     {-0.5f, 0},    {-0.51f, -1},  {-1.5f, -2},
        {198.5f, 198}, {199.5f, 200}, {318.5f, 318}, {319.4f, 319}, {319.5f, 320},
    };
    for (const RoundingCase& c : cases) {
        SCOPED_TRACE(c.coordinate);
        // Each value is tried on both axes, since the same result can be visible on one and
        // clipped on the other: 199.5 becomes 200, a column on the screen but a row below it.
        for (const bool asX : {true, false}) {
            Machine m;
            m.platform.setDrawColor(kInk);
            if (asX) {
                m.platform.drawCircle(c.coordinate, 50, 0);
            } else {
                m.platform.drawCircle(50, c.coordinate, 0);
            }
            // Stays empty when the rounded value is off the screen. So -0.5 must draw at 0, while
            // -0.51 goes to -1 and must draw nothing.
            PixelSet expected;
            const int limit = asX ? kScreenWidth : kScreenHeight;
            if (c.rounded >= 0 && c.rounded < limit) {
                expected.insert(asX ? std::pair{c.rounded, 50} : std::pair{50, c.rounded});
            }
            EXPECT_EQ(pixelsOf(m.platform.screen(), kInk), expected) << (asX ? "as x" : "as y");
        }
    }
}

TEST(ScreenRounding, BoxesAndLinesRoundEachEndPoint) {
    Machine m;
    m.platform.setDrawColor(kInk);
    m.platform.fillBox(84.5f, 85.5f, 86.5f, 87.5f);  // x 84-86, y 86-88
    // Nine inside the 3 x 3 square and nine on the whole screen together mean the square is full
    // and nothing lies outside it.
    EXPECT_EQ(countPixels(m.platform.screen(), 84, 86, 86, 88, kInk), 9);
    EXPECT_EQ(pixelsOf(m.platform.screen(), kInk).size(), 9u);

    Machine n;
    n.platform.setDrawColor(kInk);
    n.platform.drawLine(0.5f, 1.5f, 4.5f, 1.5f);  // x 0-4 on y 2
    EXPECT_EQ(pixelsOf(n.platform.screen(), kInk), (PixelSet{{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}));
}

// ---------------------------------------------------------------------------------
// Text: glyph pixels of the PC font in the current colour, cell (r, c) at
// x = 8(c - 1), y = 8(r - 1); the rest of a cell may be cleared or left alone.

struct TextCase {
    int row;
    int column;
    const char* text;
};

TEST(ScreenText, GlyphPixelsFillTheirCells) {
    const TextCase cases[] = {
        {22, 5, "OK"}, {22, 30, "OK"}, {1, 1, "A"}, {25, 40, "Z"}, {1, 39, "OKOK"}, {10, 12, "w#8"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.row) + "," + std::to_string(c.column));
        Machine m;
        paintBackground(m.platform);
        m.platform.setDrawColor(12);
        m.platform.printAt(c.row, c.column, c.text);

        const std::string text = c.text;
        int glyphPixels = 0;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                // Zero-based position in the text, negative to the left of it. For column 5, x
                // 32-39 is cell 0 and x 40-47 is cell 1.
                const int cell = x / 8 - (c.column - 1);
                // Also settles text that runs over the right edge. "OKOK" at column 39 has cells 0
                // and 1 on the screen; the other two would start at x 320, which the loop never
                // reaches, and text wrapped to another row would fail the background check.
                const bool inCells = y / 8 == c.row - 1 && cell >= 0 && cell < static_cast<int>(text.size());
                const int shown = m.pixel(x, y);
                if (!inCells) {
                    ASSERT_EQ(shown, kBackground) << "outside the cells at " << x << "," << y;
                    continue;
                }
                // Unsigned, so that a character code above 127 could not become a negative index
                // into the font.
                const auto code = static_cast<unsigned char>(text[static_cast<std::size_t>(cell)]);
                // Bit 7 of a font row is its leftmost pixel: x % 8 = 0 tests 0x80 and x % 8 = 7
                // tests 0x01.
                const bool ink = (kFont8x8[code][y % 8] & (0x80 >> (x % 8))) != 0;
                if (ink) {
                    ++glyphPixels;
                    ASSERT_EQ(shown, 12) << "glyph pixel at " << x << "," << y;
                } else {
                    ASSERT_TRUE(shown == kBackground || shown == 0) << "non-glyph pixel at " << x << "," << y;
                }
            }
        }
        // Keeps the loop from passing with nothing compared, as it would if the font rows of the
        // text were blank.
        EXPECT_GT(glyphPixels, 0);
    }
}

// ---------------------------------------------------------------------------------
// The palette.

struct PaletteEntryCase {
    // The colour's parts are red, green and blue, each from 0 to 63.
    int index;
    Rgb6 colour;
};

// The entries of the VGA default palette that the game draws with.
const PaletteEntryCase kDefaultEntries[] = {
    {0, {0, 0, 0}},     {2, {0, 42, 0}},    {5, {42, 0, 42}},   {6, {42, 21, 0}},   {7, {42, 42, 42}},
    {8, {21, 21, 21}},  {10, {21, 63, 21}}, {12, {63, 21, 21}}, {13, {63, 21, 63}}, {14, {63, 63, 21}},
    {15, {63, 63, 63}}, {16, {0, 0, 0}},    {17, {5, 5, 5}},    {18, {8, 8, 8}},    {19, {11, 11, 11}},
    {20, {14, 14, 14}}, {21, {17, 17, 17}}, {22, {20, 20, 20}}, {23, {24, 24, 24}}, {24, {28, 28, 28}},
    {25, {32, 32, 32}}, {26, {36, 36, 36}}, {27, {40, 40, 40}}, {28, {45, 45, 45}}, {29, {50, 50, 50}},
    {30, {56, 56, 56}}, {31, {63, 63, 63}},
};

TEST(ScreenPalette, ModeSetLoadsTheDefaultColoursBlackScreenAndColour15) {
    HeadlessPlatform platform;
    platform.setGraphicsMode();
    // Taken by value, so it still holds the first mode set's colours when the palette is changed
    // and reloaded below.
    const Palette loaded = platform.screen().palette();
    for (const PaletteEntryCase& c : kDefaultEntries) EXPECT_EQ(loaded[c.index], c.colour) << c.index;
    EXPECT_EQ(countPixels(platform.screen(), 0, 0, 319, 199, 0), kScreenWidth * kScreenHeight);

    // Without a colour set, drawing uses 15.
    platform.drawCircle(3, 4, 0);
    EXPECT_EQ(platform.screen().pixel(3, 4), 15);

    // A second mode set undoes drawing, palette changes and the colour.
    platform.setDrawColor(40);
    platform.fillBox(0, 0, 50, 50);
    platform.setPaletteEntry(7, 0x3F3F3F);
    // Entry 120 is not in kDefaultEntries, so only the comparison with the whole saved palette
    // shows that it was restored.
    platform.setPaletteEntry(120, 5);
    platform.setGraphicsMode();
    EXPECT_EQ(platform.screen().palette(), loaded);
    EXPECT_EQ(countPixels(platform.screen(), 0, 0, 319, 199, 0), kScreenWidth * kScreenHeight);
    platform.drawCircle(3, 4, 0);
    EXPECT_EQ(platform.screen().pixel(3, 4), 15);
}

TEST(ScreenPalette, ClearScreenBlacksEveryPixelAndKeepsThePalette) {
    Machine m;
    m.platform.setDrawColor(130);
    // Covers the whole screen with a colour other than 0, so a single pixel missed by the clear
    // makes the count fall short.
    m.platform.fillBox(0, 0, 319, 199);
    // Changed before the copy is taken, so a clear that reloaded the default palette would fail
    // the comparison.
    m.platform.setPaletteEntry(130, 0x000020);
    const Palette before = m.platform.screen().palette();
    m.platform.clearScreen();
    EXPECT_EQ(countPixels(m.platform.screen(), 0, 0, 319, 199, 0), kScreenWidth * kScreenHeight);
    EXPECT_EQ(m.platform.screen().palette(), before);
}

TEST(ScreenPalette, ColourValueIsRedPlus256GreenPlus65536Blue) {
    const struct {
        int value;
        Rgb6 colour;
    } cases[] = {
        {0, {0, 0, 0}},
        {63, {63, 0, 0}},
        {63 * 256, {0, 63, 0}},
        {63 * 65536, {0, 0, 63}},
        {5 + 256 * 10 + 65536 * 20, {5, 10, 20}},
        {32, {32, 0, 0}},
    };
    for (const auto& c : cases) {
        HeadlessPlatform platform;
        platform.setGraphicsMode();
        const Palette before = platform.screen().palette();
        platform.setPaletteEntry(200, c.value);
        // Comparing whole palettes checks the changed entry and also that no other entry moved.
        // For the mixed case, 5 + 2560 + 1310720 = 1313285 must split back into 5, 10 and 20.
        Palette expected = before;
        expected[200] = c.colour;
        EXPECT_EQ(platform.screen().palette(), expected) << c.value;
    }
}

TEST(ScreenPalette, ChangingAnEntryRecoloursItsPixelsAtOnce) {
    Machine m;
    m.platform.setDrawColor(120);
    m.platform.fillBox(10, 10, 19, 19);
    m.platform.setDrawColor(121);
    // A second block under the neighbouring index, which must keep its look when only entry 120
    // changes.
    m.platform.fillBox(30, 10, 39, 19);
    const IndexPixels indicesBefore = m.platform.screen().pixels();

    // toArgb writes through a bare pointer, so both buffers need room for the full 320 x 200
    // pixels beforehand.
    std::vector<std::uint32_t> before(kScreenWidth * kScreenHeight), after(kScreenWidth * kScreenHeight);
    m.platform.screen().toArgb(before.data());
    // 63 in all three parts is full white, which shows as 255 in each ARGB byte, with the alpha
    // byte at 255 too.
    m.platform.setPaletteEntry(120, 63 + 256 * 63 + 65536 * 63);
    m.platform.screen().toArgb(after.data());

    // The indices stay; what the pixels show changes, for index 120 only.
    EXPECT_EQ(m.platform.screen().pixels(), indicesBefore);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            // Rows follow one another without gaps: the block's first pixel (10, 10) is entry 10 x
            // 320 + 10 = 3210.
            const std::size_t i = static_cast<std::size_t>(y * kScreenWidth + x);
            if (m.pixel(x, y) == 120) {
                ASSERT_EQ(after[i], 0xFFFFFFFFu) << x << "," << y;
                // Rules out a start where entry 120 was white already and the change could not be
                // seen.
                ASSERT_NE(before[i], after[i]);
            } else {
                ASSERT_EQ(after[i], before[i]) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace tarven::test
