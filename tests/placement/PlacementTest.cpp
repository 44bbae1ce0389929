/*
 * Plays scripted key presses through the battle setup and the placing of units, then checks the
 * units' positions, the pixels on screen and the platform calls made. A test sets the stock and
 * queues its keys, if it has any, before it calls setupBattleField and then placeSideUnits for a
 * side. The queue is shared: Green goes on reading where Yellow stopped. Since a poll takes one
 * key, comparing the poll count with the script's length shows that placement ended on the
 * intended drop and not on an earlier key.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FieldTestSupport.h"
#include "TestSupport.h"
#include "placement/Placement.h"

namespace tarven::test {
namespace {

constexpr char kEscapeKey[] = "\x1b";

// Both corners belong to the box, so the box from 20 to 300 is 281 pixels wide.
bool insideBox(int x, int y, int x1, int y1, int x2, int y2) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
// The inside test comes first because an edge's line runs on past the box: (20,190) has x == x1
// for the field's frame but lies below it.
bool onOutline(int x, int y, int x1, int y1, int x2, int y2) {
    return insideBox(x, y, x1, y1, x2, y2) && (x == x1 || x == x2 || y == y1 || y == y2);
}

// The side's stock is one unit of `size` and nothing else: placing the side places that
// one unit, in the side's first slot, which is returned.
int onlyUnit(GameState& state, Side side, UnitSize size) {
    // Clearing comes before the single unit is added; otherwise sizes already in stock would be
    // placed too and would use up keys meant for this unit.
    state.side(side).stock = {};
    state.side(side).stockOf(size) = 1;
    return sideInfo(side).firstSlot;
}

TEST(SetupBattleField, DrawsTheBattleScreenAndTakesEveryUnitOffTheField) {
    ScriptedMachine m;
    m.platform.setDrawColor(9);
    // Colour 9 is none of the values accepted below (0, 15 and 100 to 163), so a pixel the setup
    // fails to draw is counted as wrong.
    m.platform.fillBox(0, 0, 319, 199);  // leftovers of the shop, which the setup must clear
    for (auto& table : m.state.units) {
        for (UnitSlot& unit : table) unit = {50.0f, 50.0f, 1.0f};
    }

    setupBattleField(m.platform, m.state);

    for (UnitSize size : kSizesSmallestFirst) {
        // Slots are numbered from 1, so the loop runs up to and including kSlotCount.
        for (int slot = 1; slot <= kSlotCount; ++slot) EXPECT_EQ(m.state.unit(size, slot).alive, 0.0f) << slot;
    }
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const int p = m.pixel(x, y);
            bool ok;
            // The order of the branches matters. insideBox counts the edges as inside, so the
            // white outlines and the launch points must be matched before the black interiors, and
            // both boxes before the backdrop.
            if (onOutline(x, y, 20, 20, 300, 150) || onOutline(x, y, 100, 160, 220, 180)) {
                ok = p == 15;
            } else if ((x == 21 || x == 299) && y == 85) {
                ok = p == 15;  // the launch points
            } else if (insideBox(x, y, 20, 20, 300, 150) || insideBox(x, y, 100, 160, 220, 180)) {
                ok = p == 0;
            } else if (x % 5 == 0 || y % 5 == 0) {
                // Rows and columns divisible by 5 are gaps, which leaves tiles of 4 by 4 pixels,
                // for example x and y from 1 to 4. Tile pixels may have any colour from 100 to
                // 163.
                ok = p == 0;  // between the tiles of the backdrop
            } else {
                ok = p >= 100 && p <= 163;
            }
            // wrong goes up only for a bad pixel, because && skips the increment when ok is true.
            // The first five are reported one by one; the total is checked after the loops.
            if (!ok && ++wrong <= 5) ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << p;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Unit k of the placement order gets k moves to the right before its drop, so where the
// units end up tells the order in which they were placed.
TEST(PlaceSideUnits, PlacesYellowThenGreenSmallestFirstIntoTheSidesSlots) {
    ScriptedMachine m;
    SideState& yellow = m.state.side(Side::Yellow);
    SideState& green = m.state.side(Side::Green);
    yellow.stock = {};
    green.stock = {};
    yellow.stockOf(UnitSize::Tiny) = 2;
    yellow.stockOf(UnitSize::Small) = 1;
    yellow.stockOf(UnitSize::Medium) = 1;
    yellow.stockOf(UnitSize::Large) = 2;
    green.stockOf(UnitSize::Tiny) = 1;
    green.stockOf(UnitSize::Medium) = 2;
    green.stockOf(UnitSize::Large) = 1;
    for (auto& table : m.state.units) {
        // With 999 in every slot, a correct position below can only have been written by the
        // placement itself.
        for (UnitSlot& unit : table) unit = {999.0f, 999.0f, 0.0f};  // stale positions of an earlier battle
    }
    struct Placed {
        Side side;
        UnitSize size;
        int slot;
    };
    // The expected order follows from the stock: six units for Yellow in slots counted from 1
    // within each size, then four for Green counted from 6. Sizes with no stock, such as Green's
    // Small, are passed over.
    const std::vector<Placed> order = {
        {Side::Yellow, UnitSize::Tiny, 1},  {Side::Yellow, UnitSize::Tiny, 2},  {Side::Yellow, UnitSize::Small, 1},
        {Side::Yellow, UnitSize::Medium, 1}, {Side::Yellow, UnitSize::Large, 1}, {Side::Yellow, UnitSize::Large, 2},
        {Side::Green, UnitSize::Tiny, 6},   {Side::Green, UnitSize::Medium, 6}, {Side::Green, UnitSize::Medium, 7},
        {Side::Green, UnitSize::Large, 6},
    };
    std::vector<std::string> keys;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const bool isYellow = order[k].side == Side::Yellow;
        // k counts from 0, so the first unit moves once and the tenth ten times. With one drop
        // each, the script has 55 + 10 = 65 keys. No unit gets near its side's right limit, so no
        // move is lost.
        append(keys, isYellow ? "d" : "6", static_cast<int>(k) + 1);
        append(keys, isYellow ? "s" : "5");
    }
    m.platform.typeKeys(keys);

    setupBattleField(m.platform, m.state);
    placeSideUnits(m.platform, m.state, Side::Yellow);
    placeSideUnits(m.platform, m.state, Side::Green);

    EXPECT_EQ(m.platform.polls(), keys.size()) << "placement polled after Green's last drop";
    int alive = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const UnitSlot& unit = m.state.unit(order[k].size, order[k].slot);
        // Each unit begins at its side's start point, not where the last one was dropped. Green's
        // first unit has k = 6, so it ends at 260 + 7 = 267.
        const float startX = order[k].side == Side::Yellow ? 60.0f : 260.0f;
        EXPECT_EQ(unit.x, startX + static_cast<float>(k + 1)) << "unit " << k << " of the order";
        EXPECT_EQ(unit.y, 85.0f) << "unit " << k;
        EXPECT_EQ(unit.alive, 1.0f) << "unit " << k;
    }
    for (const auto& table : m.state.units) {
        // Counting over all sizes and slots catches extra units, which the loop over the expected
        // order would not look at.
        for (int slot = 1; slot <= kSlotCount; ++slot) alive += table[slot].alive == 1.0f;
    }
    EXPECT_EQ(alive, static_cast<int>(order.size())) << "a slot beyond the stock was placed";
}

// The poll count is the proof here: even one poll for a side with no stock would make the player
// press a key for nothing.
TEST(PlaceSideUnits, NothingToPlaceReturnsWithoutAPoll) {
    ScriptedMachine m;
    m.state.side(Side::Yellow).stock = {};
    m.state.side(Side::Green).stock = {};
    setupBattleField(m.platform, m.state);
    for (Side side : kSides) placeSideUnits(m.platform, m.state, side);
    EXPECT_EQ(m.platform.polls(), 0u);
}

// One row of the movement table: x and y are where the unit must stand after the drop. PrintTo
// lets GoogleTest show the row's name in place of its raw bytes.
struct PlacementMoves {
    const char* name;
    Side side;
    std::vector<std::string> keys;  // before the drop
    float x, y;
    friend void PrintTo(const PlacementMoves& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::string> repeated(const std::string& key, int times) { return std::vector<std::string>(times, key); }
// Appends the parts in the order given, so a walk can be written as runs of keys followed by
// single steps.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

class PlacementKeys : public testing::TestWithParam<PlacementMoves> {};

// One Large unit moved with the given keys and then dropped with the side's drop key:
// where it stands, and that only that drop ended the placement.
TEST_P(PlacementKeys, MoveByOnePixelWithinTheSidesHalf) {
    const PlacementMoves& c = GetParam();
    ScriptedMachine m;
    std::vector<std::string> keys = c.keys;
    // The test adds the drop key itself, so the rows hold moves only and the expected poll count
    // is one more than their length.
    keys.push_back(c.side == Side::Yellow ? "s" : "5");
    m.platform.typeKeys(keys);
    const int slot = onlyUnit(m.state, c.side, UnitSize::Large);

    setupBattleField(m.platform, m.state);
    placeSideUnits(m.platform, m.state, c.side);

    EXPECT_EQ(m.platform.polls(), keys.size()) << "an earlier key dropped the unit";
    const UnitSlot& unit = m.state.unit(UnitSize::Large, slot);
    EXPECT_EQ(unit.x, c.x);
    EXPECT_EQ(unit.y, c.y);
    EXPECT_EQ(unit.alive, 1.0f);
    // The glyph must still be on screen after placement has returned: the drop leaves it drawn.
    EXPECT_TRUE(placementGlyphAt(m.platform.screen(), c.side, UnitSize::Large, static_cast<int>(c.x),
                                 static_cast<int>(c.y)));
}

// Start points are (60,85) and (260,85). In YellowMovesInBothCases, three steps right and two left
// give 61, two up and one down give 84. The limit rows press more keys than there is room for: 35
// steps left from 60 use 30 to reach 30, and the other five do nothing. YellowCornerThenBack shows
// that blocked steps are not saved up, since one step back moves at once. Keys with a leading zero
// byte need their length given, or the string would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementKeys,
    testing::Values(
        PlacementMoves{"YellowDropsAtItsStartPoint", Side::Yellow, {}, 60, 85},
        PlacementMoves{"GreenDropsAtItsStartPoint", Side::Green, {}, 260, 85},
        PlacementMoves{"YellowMovesInBothCases", Side::Yellow, {"w", "W", "d", "D", "d", "x", "a", "A"}, 61, 84},
        PlacementMoves{"YellowLeftStopsAt30", Side::Yellow, repeated("a", 35), 30, 85},
        PlacementMoves{"YellowRightStopsAt160", Side::Yellow, repeated("D", 101), 160, 85},
        PlacementMoves{"YellowUpStopsAt30", Side::Yellow, repeated("W", 56), 60, 30},
        PlacementMoves{"YellowDownStopsAt140", Side::Yellow, repeated("x", 60), 60, 140},
        PlacementMoves{"YellowCornerThenBack", Side::Yellow, joined({repeated("a", 40), repeated("w", 60), {"d", "x"}}),
                       31, 31},
        PlacementMoves{"GreenLeftStopsAt160", Side::Green, repeated("4", 101), 160, 85},
        PlacementMoves{"GreenRightStopsAt290", Side::Green, repeated("6", 35), 290, 85},
        PlacementMoves{"GreenUpStopsAt30", Side::Green, repeated("8", 60), 260, 30},
        PlacementMoves{"GreenDownStopsAt140", Side::Green, repeated("2", 56), 260, 140},
        PlacementMoves{"YellowIgnoresGreenAndOtherKeys", Side::Yellow,
                       {"4", "8", "6", "2", "5", kEscapeKey, "q", "z", " ", std::string("\0H", 2), ""}, 60, 85},
        PlacementMoves{"GreenIgnoresYellowAndOtherKeys", Side::Green,
                       {"a", "w", "d", "x", "s", "S", "A", kEscapeKey, "9", "3", std::string("\0K", 2), ""}, 260, 85}),
    [](const testing::TestParamInfo<PlacementMoves>& info) { return std::string(info.param.name); });

// A row needs no expected position, because the check follows the unit's own coordinates at each
// poll.
struct TrailCase {
    const char* name;
    Side side;
    UnitSize size;
    std::vector<std::string> keys;
    friend void PrintTo(const TrailCase& c, std::ostream* os) { *os << c.name; }
};

class PlacementTrail : public testing::TestWithParam<TrailCase> {};

// At every poll of the move-and-drop loop the field holds the moving glyph with its black
// ring and nothing else: no trail, and a ring that never reaches the frame or the launch points.
TEST_P(PlacementTrail, MovingGlyphLeavesNoTrailOnTheBlackField) {
    const TrailCase& c = GetParam();
    ScriptedMachine m;
    std::vector<std::string> keys = c.keys;
    keys.push_back(c.side == Side::Yellow ? "s" : "5");
    m.platform.typeKeys(keys);
    const int slot = onlyUnit(m.state, c.side, c.size);
    // A reference, so the callback below sees the position as the placement loop changes it.
    const UnitSlot& unit = m.state.unit(c.size, slot);
    const int h = halfOf(c.size);
    int checked = 0;
    bool failed = false;
    m.platform.onCall = [&](PlatformCall call) {
        // After the first failure the callback does nothing more, so one broken frame gives one
        // pixel report and not thousands.
        if (call != PlatformCall::PollKey || failed) return;
        ++checked;
        const Screen& screen = m.platform.screen();
        const int ux = static_cast<int>(unit.x), uy = static_cast<int>(unit.y);
        if (!glyphAt(screen, c.side, c.size, ux, uy)) {
            failed = true;
            ADD_FAILURE() << "glyph incomplete at (" << ux << "," << uy << ")";
        }
        // The break below leaves only the inner loop; testing failed here ends the outer one.
        for (int y = 20; y <= 150 && !failed; ++y) {
            for (int x = 20; x <= 300; ++x) {
                // The square reaching h pixels each way from the unit is left to glyphAt. Outside
                // it a pixel must be background, so both a leftover of an earlier position and a
                // hole rubbed into the frame are found.
                if (std::abs(x - ux) <= h && std::abs(y - uy) <= h) continue;
                const bool white = onOutline(x, y, 20, 20, 300, 150) || ((x == 21 || x == 299) && y == 85);
                if (m.pixel(x, y) != (white ? 15 : 0)) {
                    failed = true;
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << int(m.pixel(x, y)) << " with the unit at ("
                                  << ux << "," << uy << ") after " << checked << " polls";
                    break;
                }
            }
        }
    };

    setupBattleField(m.platform, m.state);
    placeSideUnits(m.platform, m.state, c.side);

    // Guards against a callback that never ran, which would otherwise pass without checking
    // anything.
    EXPECT_EQ(checked, static_cast<int>(keys.size()));
}

// The walks go where erasing is hardest: into the corners, along the limits and back over pixels
// just left. Yellow's Large unit reaches (30,30) with keys to spare, steps to (31,31) and returns.
// GreenTinyZigzag circles back to (260,85) before its run to column 160.
INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementTrail,
    testing::Values(
        TrailCase{"YellowLargeIntoTheTopLeftCorner", Side::Yellow, UnitSize::Large,
                  joined({repeated("a", 32), repeated("w", 57), {"d", "x", "a", "w"}})},
        TrailCase{"YellowMediumToTheMiddleColumn", Side::Yellow, UnitSize::Medium,
                  joined({repeated("d", 102), repeated("x", 3), repeated("w", 6), repeated("a", 3)})},
        TrailCase{"GreenLargeIntoTheBottomRightCorner", Side::Green, UnitSize::Large,
                  joined({repeated("6", 32), repeated("2", 57), {"4", "8", "6", "2"}})},
        TrailCase{"GreenTinyZigzag", Side::Green, UnitSize::Tiny,
                  joined({{"8", "4", "8", "4", "2", "6", "2", "6"}, repeated("4", 101)})},
        TrailCase{"YellowSmallZigzag", Side::Yellow, UnitSize::Small, {"w", "d", "x", "a", "x", "x", "d", "d", "w"}}),
    [](const testing::TestParamInfo<TrailCase>& info) { return std::string(info.param.name); });

// Every pass that does not drop calls shimmerPalette once at its end; the drop pass calls it
// not at all and the next unit's glyph comes in the very next pass.
TEST(PlaceSideUnits, TheDropPassDoesNotShimmer) {
    ScriptedMachine m;
    m.state.side(Side::Yellow).stock = {};
    m.state.side(Side::Green).stock = {};
    m.state.side(Side::Yellow).stockOf(UnitSize::Tiny) = 2;
    m.state.side(Side::Green).stockOf(UnitSize::Large) = 1;
    // Polls 2 and 3 drop Yellow's two units, and poll 6 drops Green's.
    const std::vector<std::string> keys = {"", "d", "s", "s", "6", "", "5"};
    m.platform.typeKeys(keys);
    setupBattleField(m.platform, m.state);

    std::vector<PlatformCall> calls;
    // Set after setupBattleField so that the setup's own drawing is not recorded. RandomUnit calls
    // are left out so that they cannot count as the first call after a poll.
    m.platform.onCall = [&](PlatformCall call) {
        if (call != PlatformCall::RandomUnit) calls.push_back(call);
    };
    placeSideUnits(m.platform, m.state, Side::Yellow);
    placeSideUnits(m.platform, m.state, Side::Green);

    std::vector<int> shimmersAfterPoll;
    std::vector<PlatformCall> afterPoll;  // the first call after each poll
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == PlatformCall::PollKey) {
            shimmersAfterPoll.push_back(0);
            // A poll that is the last recorded call is entered as EndProgram, which marks that
            // nothing came after it.
            afterPoll.push_back(i + 1 < calls.size() ? calls[i + 1] : PlatformCall::EndProgram);
        } else if (calls[i] == PlatformCall::SetPaletteEntry) {
            ASSERT_FALSE(shimmersAfterPoll.empty()) << "a shimmer before the first poll";
            ++shimmersAfterPoll.back();
        }
    }
    EXPECT_EQ(shimmersAfterPoll, (std::vector<int>{1, 1, 0, 0, 1, 1, 0}));
    // After a drop the next thing drawn is the next unit's erase ring; after the last drop, nothing.
    EXPECT_EQ(afterPoll[2], PlatformCall::SetDrawColor);
    // Poll 3 is Yellow's last drop, so this call already belongs to Green's placement.
    EXPECT_EQ(afterPoll[3], PlatformCall::SetDrawColor);
    EXPECT_EQ(afterPoll[6], PlatformCall::EndProgram);
}

}  // namespace
}  // namespace tarven::test
