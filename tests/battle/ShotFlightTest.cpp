/*
 * Checks shell flights while they happen and the hit rule on its own. A flight test places units,
 * loads the shot with fireAt and runs flyShot, often with a hook on the platform that reads the
 * state at calls made on the way: SetPaletteEntry marks a column, PauseOrKey a burst. The hook has
 * to be installed before flyShot, because the state holds just the shell's current position. The
 * isHit tests skip the flight and write shotX and shotY directly. Paths are compared with
 * floatPath, destruction with snapshots of the alive flags, and rewards with the shooter's money.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>
#include <string>
#include <vector>

#include "FieldTestSupport.h"
#include "TestSupport.h"
#include "battle/ShotFlight.h"
#include "drawing/UnitGlyphs.h"
#include "placement/Placement.h"

namespace tarven::test {
namespace {

// Loads a shot without launching it. The miss flag starts at 1, so afterwards 0 means that the
// flight destroyed something and 1 that it did not. shotX is left alone: the flight itself must
// start at the shooter's edge.
void fireAt(GameState& state, Side side, float aimY) {
    state.shotSlope = slopeFor(aimY);
    state.shotY = 85.0f;
    state.side(side).shotMissed = 1.0f;
}

struct Column {
    float x;
    float y;
};

struct PathCase {
    Side side;
    float aim;
    bool heavy;
    friend void PrintTo(const PathCase& c, std::ostream* os) {
        *os << (c.side == Side::Yellow ? "Yellow" : "Green") << " aim " << c.aim << (c.heavy ? " heavy" : "");
    }
};

class ShellPath : public testing::TestWithParam<PathCase> {};

// Over an empty field the shell visits all 275 columns from the shooter's edge, at the
// heights of a single-precision accumulation, and at each column's shimmer it is the only
// thing on the field: drawn whole, with the previous column's shell already erased.
TEST_P(ShellPath, CrossesEveryColumnAtTheAccumulatedHeight) {
    const PathCase& c = GetParam();
    ScriptedMachine m;
    setupBattleField(m.platform, m.state);
    m.state.side(c.side).hasHeavyShell = c.heavy ? 1.0f : 0.0f;
    fireAt(m.state, c.side, c.aim);
    std::vector<Column> columns;
    int failures = 0;
    m.platform.onCall = [&](PlatformCall call) {
        if (call != PlatformCall::SetPaletteEntry) return;
        columns.push_back({m.state.shotX, m.state.shotY});
        const Screen& screen = m.platform.screen();
        const auto shell = shellAt(screen, m.state, c.heavy);
        // Counts backwards from black: the area is 279 by 129 pixels, so 35991 less the pixels of
        // colour 0 is what is lit. A plain shell must account for exactly 1 of them, a heavy one
        // for 9, the core and its ring of eight. A leftover from the previous column would raise
        // the number.
        const int lit = 129 * 279 - countPixels(screen, 21, 21, 299, 149, 0) - 2;  // less the launch points
        // The increment runs only for a bad column, so failures counts all of them while just the
        // first three print a message.
        if ((!shell || lit != (c.heavy ? 9 : 1)) && ++failures <= 3) {
            ADD_FAILURE() << "column " << m.state.shotX << ": " << shell.message() << ", " << lit << " lit pixels";
        }
    };

    flyShot(m.platform, m.state, c.side);

    const std::vector<float> heights = floatPath(slopeFor(c.aim), 275);
    // A wrong count must end the test here, since the loop indexes 275 entries. Heights are
    // compared exactly, so a flight that accumulated in double precision, or multiplied the slope
    // by the column, could fail even though it looks right on screen.
    ASSERT_EQ(columns.size(), 275u);
    for (int i = 0; i < 275; ++i) {
        const float x = c.side == Side::Yellow ? static_cast<float>(23 + i) : static_cast<float>(297 - i);
        ASSERT_EQ(columns[i].x, x) << i;
        ASSERT_EQ(columns[i].y, heights[i]) << "column " << x;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(countPixels(m.platform.screen(), 21, 21, 299, 149, 0), 129 * 279 - 2) << "the shell stayed on screen";
    EXPECT_EQ(m.platform.tones().size(), 0u);
    EXPECT_EQ(m.state.side(c.side).shotMissed, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Flight, ShellPath,
                         testing::Values(PathCase{Side::Yellow, 30, false}, PathCase{Side::Yellow, 140, true},
                                         PathCase{Side::Yellow, 85, false}, PathCase{Side::Green, 30, true},
                                         PathCase{Side::Green, 140, false}, PathCase{Side::Green, 86, false}));

// For every aim of both sides: the single-precision path, and the HeavyShell ring exactly
// around the core pixel, with nothing else lit around it, at every column.
TEST(FlyShot, EveryAimFollowsItsPathWithTheRingAroundTheCore) {
    for (Side side : kSides) {
        for (int aim = 30; aim <= 140; ++aim) {
            ScriptedMachine m;
            m.state.side(side).hasHeavyShell = 1.0f;
            fireAt(m.state, side, static_cast<float>(aim));
            const std::vector<float> heights = floatPath(slopeFor(static_cast<float>(aim)), 275);
            std::size_t column = 0;
            int failures = 0;
            m.platform.onCall = [&](PlatformCall call) {
                if (call != PlatformCall::SetPaletteEntry) return;
                // The index is tested first because a flight with too many columns would read past
                // the end of heights; the assertion on column then reports it. Both checks share
                // failures, so one aim prints at most two messages.
                if (column < heights.size() && m.state.shotY != heights[column] && ++failures <= 2) {
                    ADD_FAILURE() << "aim " << aim << ": height " << m.state.shotY << " at column " << m.state.shotX;
                }
                ++column;
                const int x = static_cast<int>(m.state.shotX), y = roundToPixel(m.state.shotY);
                const auto shell = shellAt(m.platform.screen(), m.state, true);
                // Only the 5 by 5 square around the core is examined: 9 pixels lit, 16 black. This
                // test sets up no field, so there are no launch points to subtract.
                const int lit = 25 - countPixels(m.platform.screen(), x - 2, y - 2, x + 2, y + 2, 0);
                if ((!shell || lit != 9) && ++failures <= 2) {
                    ADD_FAILURE() << "aim " << aim << " column " << x << ": " << shell.message() << ", " << lit;
                }
            };
            flyShot(m.platform, m.state, side);
            ASSERT_EQ(column, 275u);
            ASSERT_EQ(failures, 0);
        }
    }
}

// The heights the extreme aims must reach: single precision leaves the shell just inside
// the bound one column before the marker and just beyond it from the marker column on.
TEST(FlyShot, ExtremeAimsLevelOffJustBeyondTheBound) {
    struct Extreme {
        float aim;
        double beforeMarker;
        double level;
    };
    for (Side side : kSides) {
        for (const Extreme& e : {Extreme{30, 30.00015, 29.56708}, Extreme{140, 139.99976, 140.43283}}) {
            ScriptedMachine m;
            fireAt(m.state, side, e.aim);
            std::vector<Column> columns;
            m.platform.onCall = [&](PlatformCall call) {
                if (call == PlatformCall::SetPaletteEntry) columns.push_back({m.state.shotX, m.state.shotY});
            };
            flyShot(m.platform, m.state, side);
            ASSERT_EQ(columns.size(), 275u);
            // Index 126 is 23 + 126 = 149 for Yellow and 297 - 126 = 171 for Green. For aim 30,
            // 127 steps of 55/127, about 0.43307, have by then been taken from 85, and rounding
            // leaves 30.00015. That is still inside the bound, so one more step follows, to
            // 29.56708, where the height stays.
            const int beforeMarker = 126;  // column 149 for Yellow, 171 for Green
            EXPECT_EQ(columns[beforeMarker].x, side == Side::Yellow ? 149.0f : 171.0f);
            // The expected values have five decimals, and 5e-6 covers just their rounding. Near
            // 140 neighbouring floats are about 1.5e-5 apart, so there the check admits a single
            // value.
            EXPECT_NEAR(columns[beforeMarker].y, e.beforeMarker, 5e-6) << "aim " << e.aim;
            for (int i = beforeMarker + 1; i < 275; ++i) {
                ASSERT_NEAR(columns[i].y, e.level, 5e-6) << "aim " << e.aim << " column " << columns[i].x;
            }
        }
    }
}

TEST(IsHit, LargeUnitIsHitOnlyStrictlyInsideItsBox) {
    for (const bool heavy : {false, true}) {
        ScriptedMachine m;
        m.state.side(Side::Yellow).hasHeavyShell = heavy ? 1.0f : 0.0f;
        putUnit(m.state, UnitSize::Large, 7, 100, 60);
        const UnitSlot& unit = m.state.unit(UnitSize::Large, 7);
        // The box extends 4 from the centre, or 5 for a heavy shell, and its edge does not count,
        // so whole columns hit up to one less: 97 to 103 for a plain shell, 96 to 104 for a heavy
        // one.
        const int reach = heavy ? 4 : 3;  // whole columns beside the centre that can hit
        const float h = heavy ? 5.0f : 4.0f;
        for (int x = 90; x <= 110; ++x) {
            m.state.shotX = static_cast<float>(x);
            const bool column = std::abs(x - 100) <= reach;
            // nextafter yields the closest float inside the edge, for a plain shell the one just
            // above 56, where the distance is barely under 4. The edge itself must miss at every
            // column, so a comparison with <= would fail here.
            const std::pair<float, bool> heights[] = {
                {60.0f, column},
                {std::nextafter(60.0f - h, 60.0f), column},
                {std::nextafter(60.0f + h, 60.0f), column},
                {60.0f - h, false},
                {60.0f + h, false},
            };
            for (const auto& [y, hit] : heights) {
                m.state.shotY = y;
                EXPECT_EQ(isHit(m.state, unit, UnitSize::Large, Side::Yellow), hit)
                    << "heavy " << heavy << " at (" << x << "," << y << ")";
            }
        }
    }
}

TEST(IsHit, SizeHeavyShellAndAliveDecide) {
    struct Case {
        UnitSize size;
        int slot;
        Side shooter;
        bool heavy;
        float unitX, unitY, alive;
        float shotX, shotY;
        bool hit;
    };
    // The box extends 1 for Tiny, 2 for Small, 3 for Medium and 4 for Large, plus 1 for a heavy
    // shell, and the distance on both axes must be smaller. A Small at (100,85) and a shell at
    // (101,86.9) are 1 and 1.9 apart, a hit; at column 102 the distance is 2, a miss. In the last
    // row the shell is on the centre, so alive alone decides.
    const Case cases[] = {
        {UnitSize::Tiny, 6, Side::Yellow, false, 200, 85, 1, 200, 85, true},
        {UnitSize::Tiny, 6, Side::Yellow, false, 200, 86, 1, 200, 85, false},  // distance 1 is not less than 1
        {UnitSize::Tiny, 6, Side::Yellow, true, 200, 86, 1, 200, 85, true},
        {UnitSize::Tiny, 6, Side::Yellow, false, 200, 85, 1, 199, 85, false},
        {UnitSize::Tiny, 6, Side::Yellow, true, 200, 85, 1, 199, 85, true},
        {UnitSize::Tiny, 6, Side::Yellow, true, 200, 85, 1, 198, 85, false},
        {UnitSize::Tiny, 6, Side::Yellow, true, 200, 87, 1, 200, 85, false},
        {UnitSize::Small, 3, Side::Yellow, false, 100, 85, 1, 101, 86.9f, true},
        {UnitSize::Small, 3, Side::Yellow, false, 100, 85, 1, 102, 85, false},
        {UnitSize::Medium, 9, Side::Green, false, 250, 85, 1, 248, 82.01f, true},
        {UnitSize::Medium, 9, Side::Green, false, 250, 85, 1, 247, 85, false},
        {UnitSize::Medium, 9, Side::Green, true, 250, 85, 1, 247, 85, true},  // own units widen too
        {UnitSize::Large, 1, Side::Green, false, 60, 85, 0, 60, 85, false},   // destroyed earlier
    };
    for (const Case& c : cases) {
        ScriptedMachine m;
        m.state.side(c.shooter).hasHeavyShell = c.heavy ? 1.0f : 0.0f;
        m.state.side(otherSide(c.shooter)).hasHeavyShell = c.heavy ? 0.0f : 1.0f;  // only the shooter's counts
        putUnit(m.state, c.size, c.slot, c.unitX, c.unitY);
        m.state.unit(c.size, c.slot).alive = c.alive;
        m.state.shotX = c.shotX;
        m.state.shotY = c.shotY;
        EXPECT_EQ(isHit(m.state, m.state.unit(c.size, c.slot), c.size, c.shooter), c.hit)
            << "size " << static_cast<int>(c.size) << " at (" << c.unitX << "," << c.unitY << "), shell at ("
            << c.shotX << "," << c.shotY << "), heavy " << c.heavy;
    }
}

struct Destroyed {
    UnitSize size;
    int slot;
    // The shell's column at the burst, not the unit's own: a Medium at 60 is first hit from the
    // left at 58.
    float column;
    bool operator==(const Destroyed&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const Destroyed& d) {
        return os << "{size " << static_cast<int>(d.size) << ", slot " << d.slot << ", column " << d.column << "}";
    }
};

// Records, at every burst's pause, the unit that has just been destroyed, and checks that
// the burst's cross is on the screen at that moment.
struct BurstLog {
    std::vector<Destroyed> destroyed;
    // Alive flags by size and slot, before the flight and after each burst; the last entry is the
    // baseline for the next burst. Slots count from 1, so index 0 is copied but never compared.
    std::vector<std::array<std::array<float, kSlotCount + 1>, 4>> snapshots;

    // Call this once the units are placed and before the flight: a unit added afterwards is
    // missing from the baseline, and its destruction could go unnoticed. The hook replaces any
    // earlier one and refers to this log and the machine, so both must outlive the flight.
    void watch(Machine& m) {
        snapshots.push_back(aliveFlags(m.state));
        m.platform.onCall = [this, &m](PlatformCall call) {
            if (call != PlatformCall::PauseOrKey) return;
            const auto now = aliveFlags(m.state);
            int newlyDead = 0;
            for (UnitSize size : kSizesSmallestFirst) {
                for (int slot = 1; slot <= kSlotCount; ++slot) {
                    const int s = static_cast<int>(size);
                    if (snapshots.back()[s][slot] == 1.0f && now[s][slot] == 0.0f) {
                        ++newlyDead;
                        destroyed.push_back({size, slot, m.state.shotX});
                        const UnitSlot& unit = m.state.unit(size, slot);
                        const int b = static_cast<int>(unitSizeInfo(size).burstSize);
                        // Walks both diagonals through the unit's centre, 2b + 1 pixels each. They
                        // have to be read during the pause, because the finished burst leaves its
                        // square blank.
                        for (int i = -b; i <= b; ++i) {
                            const int x = static_cast<int>(unit.x), y = static_cast<int>(unit.y);
                            EXPECT_EQ(m.pixel(x + i, y + i), 12) << "burst cross of slot " << slot;
                            EXPECT_EQ(m.pixel(x + i, y - i), 12) << "burst cross of slot " << slot;
                        }
                    }
                }
            }
            EXPECT_EQ(newlyDead, 1) << "each burst belongs to exactly one destroyed unit";
            snapshots.push_back(now);
        };
    }
    static std::array<std::array<float, kSlotCount + 1>, 4> aliveFlags(const GameState& state) {
        std::array<std::array<float, kSlotCount + 1>, 4> flags{};
        for (int s = 0; s < 4; ++s) {
            for (int slot = 0; slot <= kSlotCount; ++slot) flags[s][slot] = state.units[s][slot].alive;
        }
        return flags;
    }
};

// Tells bursts from other sounds by frequency alone, relying on one 37 Hz tone per burst; each
// comparison adds 1 or 0.
int burstTones(const HeadlessPlatform& platform) {
    int count = 0;
    for (const ToneRecord& tone : platform.tones()) count += tone.frequencyHz == 37.0f;
    return count;
}

// One level shot destroys the shooter's own unit, three enemy units and, in the column
// where an enemy and an own unit stand together, the enemy first; only enemies pay, each
// rewardBase less the miss count, and every destroyed unit gets its own burst.
TEST(FlyShot, DestroysEveryUnitOnItsPathEnemySlotsFirst) {
    ScriptedMachine m;
    setupBattleField(m.platform, m.state);
    m.state.missCount = 3;
    // The expected columns follow from the boxes: coming from the left, the Medium at 60 is
    // reached at 58, the Large at 163 at 160 and the Small at 250 at 249. The Large at height 89
    // is exactly 4 from the path at 85, which is no hit.
    putUnit(m.state, UnitSize::Medium, 2, 60, 85);   // Yellow's own, first on the path
    putUnit(m.state, UnitSize::Tiny, 1, 160, 85);    // Yellow's own, at the same column as ...
    putUnit(m.state, UnitSize::Tiny, 6, 160, 85);    // ... Green's Tiny
    putUnit(m.state, UnitSize::Large, 6, 163, 85);   // Green's Large, first hit at column 160 too
    putUnit(m.state, UnitSize::Small, 8, 250, 85);   // Green's last unit on the path
    putUnit(m.state, UnitSize::Medium, 9, 250, 40);  // Green's, far above the path
    putUnit(m.state, UnitSize::Large, 4, 100, 89);   // Yellow's, just outside the path's reach
    const float greenMoney = m.state.side(Side::Green).money;
    fireAt(m.state, Side::Yellow, 85);
    BurstLog log;
    log.watch(m);
    int columns = 0;
    // The log's hook is copied before it is replaced and is called from the new one; without that,
    // counting columns would switch off the burst log.
    auto watchBursts = m.platform.onCall;
    m.platform.onCall = [&](PlatformCall call) {
        columns += call == PlatformCall::SetPaletteEntry;
        watchBursts(call);
    };

    flyShot(m.platform, m.state, Side::Yellow);

    EXPECT_EQ(log.destroyed, (std::vector<Destroyed>{{UnitSize::Medium, 2, 58},
                                                      {UnitSize::Tiny, 6, 160},
                                                      {UnitSize::Large, 6, 160},
                                                      {UnitSize::Tiny, 1, 160},
                                                      {UnitSize::Small, 8, 249}}));
    EXPECT_EQ(columns, 275) << "the flight stopped early";
    // The starting 50, then 60 - 3 for the Tiny, 10 - 3 for the Large and 35 - 3 for the Small.
    // Yellow's own two units add nothing.
    EXPECT_EQ(m.state.side(Side::Yellow).money, 50.0f + 57.0f + 7.0f + 32.0f);
    EXPECT_EQ(m.state.side(Side::Green).money, greenMoney);
    EXPECT_EQ(m.state.side(Side::Yellow).shotMissed, 0.0f);
    EXPECT_EQ(m.state.missCount, 3.0f) << "the flight must leave the miss count to the accounting";
    EXPECT_EQ(burstTones(m.platform), 5);
    EXPECT_EQ(m.state.unit(UnitSize::Medium, 9).alive, 1.0f);
    EXPECT_EQ(m.state.unit(UnitSize::Large, 4).alive, 1.0f);
    // Every burst blanks its unit's square with a margin of one pixel.
    for (const auto& [x, y, s] : {std::tuple{60, 85, 4}, {160, 85, 2}, {163, 85, 5}, {250, 85, 3}}) {
        // Here s is the unit's reach plus the margin: 4 + 1 = 5 for the Large, so 11 by 11 = 121
        // black pixels. The two Tiny units at 160 share one square.
        EXPECT_EQ(countPixels(m.platform.screen(), x - s, y - s, x + s, y + s, 0), (2 * s + 1) * (2 * s + 1))
            << "burst square at " << x;
    }
}

TEST(FlyShot, GreensShellCrossesFromTheRightAndPaysGreen) {
    ScriptedMachine m;
    setupBattleField(m.platform, m.state);
    m.state.missCount = 3;
    m.state.side(Side::Green).money = 0;
    putUnit(m.state, UnitSize::Tiny, 10, 250, 85);  // Green's own: hit first, pays nothing
    putUnit(m.state, UnitSize::Tiny, 3, 120, 85);
    putUnit(m.state, UnitSize::Tiny, 5, 100, 85);
    fireAt(m.state, Side::Green, 85);
    BurstLog log;
    log.watch(m);

    flyShot(m.platform, m.state, Side::Green);

    EXPECT_EQ(log.destroyed, (std::vector<Destroyed>{{UnitSize::Tiny, 10, 250},
                                                      {UnitSize::Tiny, 3, 120},
                                                      {UnitSize::Tiny, 5, 100}}));
    EXPECT_EQ(m.state.side(Side::Green).money, 114.0f) << "each enemy Tiny pays 60 - 3";
    EXPECT_EQ(m.state.side(Side::Yellow).money, 50.0f);
    EXPECT_EQ(m.state.side(Side::Green).shotMissed, 0.0f);
}

TEST(FlyShot, RewardIsTheSizesBaseLessTheMissCount) {
    struct Reward {
        UnitSize size;
        float missCount;
        float reward;
    };
    for (const Reward& r : {Reward{UnitSize::Large, 0, 10}, Reward{UnitSize::Large, 9, 1},
                            Reward{UnitSize::Medium, 4, 21}, Reward{UnitSize::Small, 9, 26},
                            Reward{UnitSize::Tiny, 0, 60}, Reward{UnitSize::Tiny, 9, 51}}) {
        for (Side shooter : kSides) {
            ScriptedMachine m;
            m.state.missCount = r.missCount;
            // A balance other than zero shows that the reward is added and does not replace the
            // money.
            m.state.side(shooter).money = 7;
            // The target must be an enemy, or nothing would be paid: slot 9 is Green's and slot 4
            // is Yellow's.
            putUnit(m.state, r.size, shooter == Side::Yellow ? 9 : 4, shooter == Side::Yellow ? 200.0f : 120.0f, 85);
            fireAt(m.state, shooter, 85);
            flyShot(m.platform, m.state, shooter);
            EXPECT_EQ(m.state.side(shooter).money, 7.0f + r.reward)
                << "size " << static_cast<int>(r.size) << " with " << r.missCount << " misses";
        }
    }
}

// A shell that destroys only the shooter's own units is no miss and pays nothing; one that
// destroys nothing leaves the miss flag set, makes no burst and holes the outline it grazes.
TEST(FlyShot, OwnHitsAreNoMissAndGrazedGlyphsKeepHoles) {
    {
        ScriptedMachine m;
        putUnit(m.state, UnitSize::Small, 7, 240, 85);
        fireAt(m.state, Side::Green, 85);
        flyShot(m.platform, m.state, Side::Green);
        EXPECT_EQ(m.state.unit(UnitSize::Small, 7).alive, 0.0f);
        EXPECT_EQ(m.state.side(Side::Green).shotMissed, 0.0f);
        EXPECT_EQ(m.state.side(Side::Green).money, 50.0f);
        EXPECT_EQ(burstTones(m.platform), 1);
    }
    {
        ScriptedMachine m;
        setupBattleField(m.platform, m.state);
        // At height 86 the unit is exactly 1 from the path, so it survives, yet the top row of its
        // 3 by 3 glyph lies on row 85. The passing shell blanks those three pixels, and the six
        // below stay lit.
        putUnit(m.state, UnitSize::Tiny, 7, 200, 86);
        drawUnitGlyph(m.platform, Side::Green, UnitSize::Tiny, 200, 86);
        fireAt(m.state, Side::Yellow, 85);
        flyShot(m.platform, m.state, Side::Yellow);
        EXPECT_EQ(m.state.unit(UnitSize::Tiny, 7).alive, 1.0f);
        EXPECT_EQ(m.state.side(Side::Yellow).shotMissed, 1.0f);
        EXPECT_EQ(m.state.side(Side::Yellow).money, 50.0f);
        EXPECT_EQ(burstTones(m.platform), 0);
        EXPECT_EQ(countPixels(m.platform.screen(), 199, 85, 201, 85, 0), 3) << "the shell's path through the outline";
        EXPECT_EQ(countPixels(m.platform.screen(), 199, 86, 201, 87, 0), 0) << "the rest of the glyph";
    }
}

}  // namespace
}  // namespace tarven::test
