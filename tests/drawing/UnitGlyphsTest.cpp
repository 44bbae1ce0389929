// The unit glyphs and the board redraw: shapes, shades and which glyph ends on top.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CallRecorder.h"
#include "TestSupport.h"
#include "drawing/UnitGlyphs.h"

namespace tarven::test {
namespace {

// One glyph at one place, described by its geometry. Both half widths are measured from the centre
// pixel, so outlineHalf 4 means a square 9 pixels wide and fillHalf 3 an interior 7 pixels wide.
struct GlyphCase {
    const char* name;
    Side side;
    UnitSize size;
    int x, y;
    int outlineHalf, fillHalf;
    int dark, light;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }

class UnitGlyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(UnitGlyph, IsADarkOutlineAroundALightInteriorAndTouchesNothingElse) {
    const GlyphCase& c = GetParam();
    Machine m;
    // A uniform background lets the loop below notice a stray pixel anywhere on the screen, not
    // just near the glyph.
    paintBackground(m.platform);
    drawUnitGlyph(m.platform, c.side, c.size, static_cast<float>(c.x), static_cast<float>(c.y));
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int dx = std::abs(x - c.x), dy = std::abs(y - c.y);
            int expected = kBackground;
            // The interior is tested first because its pixels also satisfy the outline condition.
            // For a tiny glyph fillHalf is 0, so the interior is the single centre pixel.
            if (dx <= c.fillHalf && dy <= c.fillHalf) {
                expected = c.light;
            } else if (dx <= c.outlineHalf && dy <= c.outlineHalf) {
                expected = c.dark;  // the square between interior and outline is the outline itself
            }
            ASSERT_EQ(m.pixel(x, y), expected) << x << "," << y;
        }
    }
}

// Both half widths shrink by one from each size to the next smaller, so the outline stays one
// pixel thick. Yellow uses colours 6 and 14, Green 2 and 10.
const GlyphCase kGlyphCases[] = {
    {"YellowLarge", Side::Yellow, UnitSize::Large, 60, 85, 4, 3, 6, 14},
    {"YellowMedium", Side::Yellow, UnitSize::Medium, 60, 85, 3, 2, 6, 14},
    {"YellowSmall", Side::Yellow, UnitSize::Small, 30, 30, 2, 1, 6, 14},
    {"YellowTiny", Side::Yellow, UnitSize::Tiny, 160, 140, 1, 0, 6, 14},
    {"GreenLarge", Side::Green, UnitSize::Large, 290, 140, 4, 3, 2, 10},
    {"GreenMedium", Side::Green, UnitSize::Medium, 160, 30, 3, 2, 2, 10},
    {"GreenSmall", Side::Green, UnitSize::Small, 235, 75, 2, 1, 2, 10},
    {"GreenTiny", Side::Green, UnitSize::Tiny, 260, 85, 1, 0, 2, 10},
};

// The generator turns the case name into part of the test name, so names must be unique and made
// of letters and digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Glyphs, UnitGlyph, ::testing::ValuesIn(kGlyphCases),
                         [](const ::testing::TestParamInfo<GlyphCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------
// redrawUnits

struct DrawnGlyph {
    int x, y, half, colour;
    // GoogleTest compares the vectors of drawn and expected glyphs with this operator, so a
    // difference in place, size or colour counts.
    bool operator==(const DrawnGlyph&) const = default;
};

void PrintTo(const DrawnGlyph& g, std::ostream* os) {
    *os << "(" << g.x << "," << g.y << " half " << g.half << " colour " << g.colour << ")";
}

// The glyphs the log shows, one per outline box.
std::vector<DrawnGlyph> outlinesDrawn(const RecordingPlatform& platform) {
    std::vector<DrawnGlyph> glyphs;
    for (const RecordedCall& box : platform.callsOf(PlatformCall::DrawBox)) {
        // The box corners give back the centre: a box from 56 to 64 has half width 4 and centre 56
        // + 4 = 60.
        const auto half = static_cast<int>((box.args[2] - box.args[0]) / 2);
        glyphs.push_back(
            {static_cast<int>(box.args[0]) + half, static_cast<int>(box.args[1]) + half, half, box.colour});
    }
    return glyphs;
}

int outlineHalfOf(UnitSize size) {
    switch (size) {
        case UnitSize::Large: return 4;
        case UnitSize::Medium: return 3;
        case UnitSize::Small: return 2;
        case UnitSize::Tiny: return 1;
    }
    // Reached just for a value outside the four sizes; it gives the function a result on that path
    // too.
    return 0;
}

TEST(RedrawUnits, DrawsAliveUnitsYellowSlotsThenGreenSmallestSizeFirst) {
    RecordingMachine m;
    // Every unit at its own place; a few of them not alive.
    const UnitSize sizes[] = {UnitSize::Large, UnitSize::Medium, UnitSize::Small, UnitSize::Tiny};
    for (UnitSize size : sizes) {
        for (int slot = 1; slot <= 10; ++slot) {
            UnitSlot& unit = m.state.unit(size, slot);
            // Slots are 20 pixels apart and sizes 25, while the widest glyph is 9, so no two
            // overlap and a position identifies one unit.
            unit.x = static_cast<float>(20 * slot + 5);
            unit.y = static_cast<float>(30 + 25 * static_cast<int>(size));
            unit.alive = 1;
        }
    }
    // The dead units cover each size once and both sides: slots 2 and 5 are Yellow, 6 and 10
    // Green.
    m.state.unit(UnitSize::Small, 2).alive = 0;
    m.state.unit(UnitSize::Large, 5).alive = 0;
    m.state.unit(UnitSize::Tiny, 6).alive = 0;
    m.state.unit(UnitSize::Medium, 10).alive = 0;

    redrawUnits(m.platform, m.state);

    std::vector<DrawnGlyph> expected;
    const UnitSize smallestFirst[] = {UnitSize::Tiny, UnitSize::Small, UnitSize::Medium, UnitSize::Large};
    // The slot is the outer loop: the four sizes of slot 1 come first, then those of slot 2.
    // Swapping the loops would draw the same glyphs but change which one ends on top where they
    // overlap.
    for (int slot = 1; slot <= 10; ++slot) {
        for (UnitSize size : smallestFirst) {
            const UnitSlot& unit = m.state.unit(size, slot);
            if (unit.alive == 0) continue;
            // Slots 1 to 5 belong to Yellow with outline colour 6, slots 6 to 10 to Green with
            // colour 2.
            expected.push_back(
                {static_cast<int>(unit.x), static_cast<int>(unit.y), outlineHalfOf(size), slot <= 5 ? 6 : 2});
        }
    }
    EXPECT_EQ(outlinesDrawn(m.platform), expected);
    // Forty units less the four dead ones; this keeps the comparison above from passing on two
    // lists that are both too short.
    EXPECT_EQ(expected.size(), 36u);
}

TEST(RedrawUnits, WithNoAliveUnitDrawsNothing) {
    RecordingMachine m;
    for (auto& table : m.state.units) {
        // The units lie on the screen, so alive is the one thing that keeps them from being drawn.
        for (UnitSlot& unit : table) unit.x = unit.y = 85;  // stale places, alive 0
    }
    paintBackground(m.platform);
    const IndexPixels before = m.platform.screen().pixels();
    // The log is emptied after the background is painted, so the checks for no boxes see
    // redrawUnits alone.
    m.platform.calls.clear();
    redrawUnits(m.platform, m.state);
    EXPECT_EQ(m.platform.screen().pixels(), before);
    // The pixel comparison would miss a box drawn in the background colour; the log doesn't.
    EXPECT_TRUE(m.platform.callsOf(PlatformCall::DrawBox).empty());
    EXPECT_TRUE(m.platform.callsOf(PlatformCall::FillBox).empty());
}

// Where glyphs overlap, the one drawn later covers the earlier.
struct OverlapCase {
    const char* name;
    struct Placed {
        UnitSize size;
        int slot, x, y;
        float alive;
    };
    // The order in this list has no say in what ends on top; slot and size decide that.
    std::vector<Placed> units;
    std::vector<std::pair<std::pair<int, int>, int>> pixels;  // (x, y) -> colour after the redraw
};

TEST(RedrawUnits, LaterGlyphsCoverEarlierOnes) {
    // In the second case slot 2 is placed first and still covers slot 1. Its centre is 62, so its
    // outline lies at 58 and shows 6 where slot 1's interior would show 14; at 57 slot 1 is still
    // visible.
    const OverlapCase cases[] = {
        {"GreenOverYellowAtTheMiddle",
         {{UnitSize::Large, 1, 160, 85, 1}, {UnitSize::Large, 6, 162, 85, 1}},
         {{{158, 85}, 2}, {{157, 85}, 14}, {{156, 85}, 6}, {{166, 85}, 2}}},
        {"HigherSlotOverLowerSlot",
         {{UnitSize::Large, 2, 62, 85, 1}, {UnitSize::Large, 1, 60, 85, 1}},
         {{{58, 85}, 6}, {{57, 85}, 14}, {{64, 85}, 14}, {{66, 85}, 6}}},
        {"LargeOverTinyInTheSameSlot",
         {{UnitSize::Tiny, 3, 100, 100, 1}, {UnitSize::Large, 3, 100, 100, 1}},
         {{{101, 100}, 14}, {{99, 99}, 14}, {{104, 100}, 6}}},
        {"MediumOverSmallInTheSameSlot",
         {{UnitSize::Small, 7, 250, 60, 1}, {UnitSize::Medium, 7, 250, 60, 1}},
         {{{252, 60}, 10}, {{253, 60}, 2}}},
        // A destroyed unit's place keeps what it shows; only the neighbour is painted.
        {"DeadUnitStaysBlankUnderANeighbour",
         {{UnitSize::Large, 1, 60, 85, 0}, {UnitSize::Tiny, 2, 64, 85, 1}},
         {{{60, 85}, 0}, {{56, 81}, 0}, {{63, 85}, 6}, {{64, 85}, 14}}},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each case keeps glyphs of earlier cases out, which matters most for
        // the pixels expected to be 0.
        Machine m;
        for (const auto& placed : c.units) {
            UnitSlot& unit = m.state.unit(placed.size, placed.slot);
            unit = {static_cast<float>(placed.x), static_cast<float>(placed.y), placed.alive};
        }
        redrawUnits(m.platform, m.state);
        for (const auto& [where, colour] : c.pixels) {
            EXPECT_EQ(m.pixel(where.first, where.second), colour) << where.first << "," << where.second;
        }
    }
}

TEST(RedrawUnits, MendsGlyphsThatLostPixelsAndNothingElse) {
    Machine m;
    paintBackground(m.platform);
    m.state.unit(UnitSize::Large, 1) = {60, 85, 1};
    m.state.unit(UnitSize::Small, 8) = {260, 100, 1};
    redrawUnits(m.platform, m.state);
    // This is a copy, so the damage done below doesn't reach it and it can serve as the reference
    // for the mended glyphs.
    const Screen whole = m.platform.screen();
    // A shell's black trail across one glyph and a burst's square over part of the other.
    m.platform.setDrawColor(0);
    m.platform.drawLine(20, 85, 300, 85);
    // This covers the upper three of the small glyph's five rows. It lies wholly inside the glyph,
    // so the expectation below needs no case for it.
    m.platform.fillBox(258, 98, 262, 100);
    redrawUnits(m.platform, m.state);
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const bool inGlyph =
                (std::abs(x - 60) <= 4 && std::abs(y - 85) <= 4) || (std::abs(x - 260) <= 2 && std::abs(y - 100) <= 2);
            const bool onTrail = y == 85 && x >= 20 && x <= 300;
            // The glyph comes before the trail: at 60,85 the glyph must be back, while at 100,85
            // the trail stays black because the redraw doesn't restore the background.
            const int expected = inGlyph ? whole.pixel(x, y) : onTrail ? 0 : kBackground;
            ASSERT_EQ(m.pixel(x, y), expected) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace tarven::test
