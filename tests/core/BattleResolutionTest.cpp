/*
 * Tests what happens between a shot and the next turn, shop or end of the game. Each test builds a
 * state by hand, calls one step of the game directly and checks the state and, where it draws, the
 * pixels. The steps covered are the accounting after a shot, the ruling when a side has no units
 * left, the recount of survivors into stock, the shop's cut of large sums and the final banner.
 * Units count by their `alive` flag, 1 or 0, and entry 0 of each unit table belongs to no side.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FieldTestSupport.h"
#include "TestSupport.h"
#include "core/BattleResolution.h"
#include "core/RoundEntry.h"
#include "drawing/UnitGlyphs.h"
#include "placement/Placement.h"
#include "platform/VgaPalette.h"
#include "shop/ShopCommands.h"

namespace tarven::test {
namespace {

// One shot to account for: the count and the shooter's miss flag go in, the new count and whether
// the battle is over come out.
struct AccountCase {
    Side shooter;
    float missesBefore;
    float shotMissed;
    float missesAfter;
    bool over;
};

// After every shot: the board is mended, the shooter's miss (and only the shooter's) is
// counted and the meter shows the new count; ten misses end the battle.
TEST(AccountShot, MendsTheBoardCountsTheShootersMissAndEndsAtTen) {
    // The limit is tested from both sides: 8 + 1 gives 9 and play goes on, 9 + 0 stays at 9, and 9
    // + 1 gives 10 and ends the battle for either shooter.
    const AccountCase cases[] = {
        {Side::Yellow, 0, 1, 1, false}, {Side::Green, 0, 0, 0, false}, {Side::Green, 8, 1, 9, false},
        {Side::Yellow, 9, 0, 9, false}, {Side::Yellow, 9, 1, 10, true}, {Side::Green, 9, 1, 10, true},
    };
    for (const AccountCase& c : cases) {
        ScriptedMachine m;
        setupBattleField(m.platform, m.state);
        putUnit(m.state, UnitSize::Large, 1, 150, 85);
        // putUnit is handed only the state, so this glyph can reach the screen only if accountShot
        // draws it.
        putUnit(m.state, UnitSize::Small, 8, 200, 60);
        putUnit(m.state, UnitSize::Medium, 3, 100, 100);
        // The destroyed unit keeps its position, so a redraw that ignored `alive` would show it at
        // (100, 100). The 9 by 9 pixels around that point must stay 0.
        m.state.unit(UnitSize::Medium, 3).alive = 0.0f;
        drawUnitGlyph(m.platform, Side::Yellow, UnitSize::Large, 150, 85);
        m.platform.setDrawColor(0);
        m.platform.drawLine(146, 85, 154, 85);  // the shell's trail through the glyph
        m.platform.fillBox(198, 58, 199, 62);   // a neighbour's burst
        m.state.missCount = c.missesBefore;
        m.state.side(c.shooter).shotMissed = c.shotMissed;
        // The other side's flag is set in all the cases, so adding both flags would give 1 where
        // the second case expects 0.
        m.state.side(otherSide(c.shooter)).shotMissed = 1.0f;  // left from its own last shot

        EXPECT_EQ(accountShot(m.platform, m.state, c.shooter), c.over) << c.missesBefore << " + " << c.shotMissed;

        EXPECT_EQ(m.state.missCount, c.missesAfter);
        EXPECT_TRUE(glyphAt(m.platform.screen(), Side::Yellow, UnitSize::Large, 150, 85));
        EXPECT_TRUE(glyphAt(m.platform.screen(), Side::Green, UnitSize::Small, 200, 60));
        EXPECT_EQ(countPixels(m.platform.screen(), 96, 96, 104, 104, 0), 81) << "a destroyed unit came back";
        // The box outline is two rows of 121 pixels and two columns of 19 between them, 280 in
        // all. An exact count also shows that nothing else in the meter uses colour 15.
        EXPECT_EQ(countPixels(m.platform.screen(), 100, 160, 220, 180, 15), 2 * 121 + 2 * 19) << "meter frame";
        for (int k = 1; k <= 10; ++k) {
            // Segment k has its own colour, 20 + k. With 9 misses the ninth, at x 195, shows 29
            // and the tenth, at x 205, is still 0.
            const int lit = static_cast<float>(k) <= c.missesAfter ? 20 + k : 0;
            EXPECT_EQ(m.pixel(10 * k + 105, 170), lit) << "segment " << k << " with " << c.missesAfter << " misses";
        }
        EXPECT_EQ(m.platform.polls(), 0u);
        EXPECT_EQ(m.platform.tones().size(), 0u) << "the accounting makes no sound and no pause";
    }
}

struct Unit {
    UnitSize size;
    int slot;
};

// A field given by its living units, the money on both sides before the ruling, and the outcome
// and money expected after it. PrintTo makes GoogleTest name the case instead of dumping its
// bytes.
struct WipeOutCase {
    const char* name;
    std::vector<Unit> alive;
    float yellowMoney, greenMoney;
    WipeOutOutcome outcome;
    float yellowAfter, greenAfter;
    friend void PrintTo(const WipeOutCase& c, std::ostream* os) { *os << c.name; }
};

class WipeOut : public testing::TestWithParam<WipeOutCase> {};

TEST_P(WipeOut, TakesTheFirstRuleThatHolds) {
    const WipeOutCase& c = GetParam();
    GameState state = startingGameState();
    for (auto& table : state.units) {
        for (UnitSlot& unit : table) unit = {100.0f, 100.0f, 0.0f};  // destroyed: positions stay, alive 0
        table[0].alive = 1.0f;                                       // the unused entry counts for nobody
    }
    // Units not listed stay destroyed, so an empty list means that both sides are out.
    for (const Unit& unit : c.alive) state.unit(unit.size, unit.slot).alive = 1.0f;
    state.side(Side::Yellow).money = c.yellowMoney;
    state.side(Side::Green).money = c.greenMoney;

    // With both sides out, each gets 30 whatever it holds: 0 and 9 become 30 and 39. With one side
    // out, 9 or less loses the game and moves no money, while 10 keeps that side in and pays the
    // other 30, so 10 and 3 become 10 and 33. With both standing, nothing changes.
    EXPECT_EQ(resolveWipeOut(state), c.outcome);
    EXPECT_EQ(state.side(Side::Yellow).money, c.yellowAfter);
    EXPECT_EQ(state.side(Side::Green).money, c.greenAfter);
}

// Fills one side's five slots with one size: from slot 1 that is Yellow's 1 to 5.
std::vector<Unit> allOf(UnitSize size, int firstSlot) {
    std::vector<Unit> units;
    for (int slot = firstSlot; slot < firstSlot + 5; ++slot) units.push_back({size, slot});
    return units;
}

INSTANTIATE_TEST_SUITE_P(
    Resolution, WipeOut,
    testing::Values(
        WipeOutCase{"BothOutBothPaidEvenWhenPoor", {}, 0, 9, WipeOutOutcome::RoundEntry, 30, 39},
        WipeOutCase{"BothOutBothPaid", {}, 156, 200, WipeOutOutcome::RoundEntry, 186, 230},
        WipeOutCase{"YellowOutWith9GreenWins", {{UnitSize::Large, 6}}, 9, 0, WipeOutOutcome::GreenWins, 9, 0},
        WipeOutCase{"YellowOutWith9GreenRichWins", {{UnitSize::Tiny, 10}}, 9, 500, WipeOutOutcome::GreenWins, 9,
                    500},
        WipeOutCase{"YellowOutWith10GreenPaid", {{UnitSize::Tiny, 10}}, 10, 3, WipeOutOutcome::RoundEntry, 10, 33},
        WipeOutCase{"GreenOutWith9YellowWins", allOf(UnitSize::Large, 1), 0, 9, WipeOutOutcome::YellowWins, 0, 9},
        WipeOutCase{"GreenOutWith0YellowWins", {{UnitSize::Small, 5}}, 70, 0, WipeOutOutcome::YellowWins, 70, 0},
        WipeOutCase{"GreenOutWith10YellowPaid", {{UnitSize::Medium, 3}}, 5, 10, WipeOutOutcome::RoundEntry, 35, 10},
        WipeOutCase{"BothStandNextTurn", {{UnitSize::Tiny, 1}, {UnitSize::Large, 10}}, 0, 0,
                    WipeOutOutcome::NextTurn, 0, 0},
        WipeOutCase{"OneUnitInTheLastSlotsIsEnough", {{UnitSize::Small, 5}, {UnitSize::Medium, 6}}, 3, 3,
                    WipeOutOutcome::NextTurn, 3, 3}),
    [](const testing::TestParamInfo<WipeOutCase>& info) { return std::string(info.param.name); });

TEST(RecountStock, EachSideEntersTheShopWithItsSurvivors) {
    GameState state = startingGameState();
    for (SideState& side : state.sides) {
        // The stock starts full, so a count added to the old value, or a size left out because
        // nobody survived, would show.
        side.stock = {5, 5, 5, 5};
        side.hasSteadyAim = 1.0f;
    }
    state.side(Side::Yellow).money = 200;
    // Entry 0 is marked alive in each table; counting it would make the totals below one too high.
    for (auto& table : state.units) table[0].alive = 1.0f;
    const std::vector<Unit> alive = {{UnitSize::Tiny, 1},   {UnitSize::Tiny, 3},   {UnitSize::Small, 5},
                                     {UnitSize::Large, 1},  {UnitSize::Large, 2},  {UnitSize::Large, 3},
                                     {UnitSize::Large, 4},  {UnitSize::Large, 5},  {UnitSize::Medium, 6},
                                     {UnitSize::Medium, 10}, {UnitSize::Tiny, 8}};
    for (const Unit& unit : alive) state.unit(unit.size, unit.slot).alive = 1.0f;

    recountStock(state);

    const SideState& yellow = state.side(Side::Yellow);
    const SideState& green = state.side(Side::Green);
    // The slot decides the owner: Tiny units in slots 1 and 3 are Yellow's two, the one in slot 8
    // is Green's.
    EXPECT_EQ(yellow.stockOf(UnitSize::Tiny), 2.0f);
    EXPECT_EQ(yellow.stockOf(UnitSize::Small), 1.0f);
    EXPECT_EQ(yellow.stockOf(UnitSize::Medium), 0.0f);
    EXPECT_EQ(yellow.stockOf(UnitSize::Large), 5.0f);
    EXPECT_EQ(green.stockOf(UnitSize::Tiny), 1.0f);
    EXPECT_EQ(green.stockOf(UnitSize::Small), 0.0f);
    EXPECT_EQ(green.stockOf(UnitSize::Medium), 2.0f);
    EXPECT_EQ(green.stockOf(UnitSize::Large), 0.0f);
    EXPECT_EQ(yellow.money, 200.0f) << "the recount leaves the money to the shop";
    EXPECT_EQ(green.hasSteadyAim, 1.0f);

    for (auto& table : state.units) {
        for (UnitSlot& unit : table) unit.alive = 0.0f;
    }
    // A second recount with nobody alive must bring the stock down to zero, not leave the numbers
    // of the first.
    recountStock(state);
    for (const SideState& side : state.sides) EXPECT_EQ(side.stock, (std::array<float, 4>{})) << "wiped out";
}

TEST(ShopEntry, CutsMoneyAbove156ForGoodEvenWithoutABuy) {
    // Each case pairs the money before with the money after, Yellow first. 157 is the smallest
    // whole sum that is cut, while 156 and 155 pass unchanged.
    const std::pair<float, float> cases[][2] = {
        {{200, 157}, {156, 156}},
        {{156, 155}, {156, 155}},
        {{0, 1000}, {0, 156}},
    };
    for (const auto& c : cases) {
        ScriptedMachine m;
        m.state.side(Side::Yellow).money = c[0].first;
        m.state.side(Side::Green).money = c[0].second;
        m.platform.typeKeys(shopStraightToReady());
        runShop(m.platform, m.state);
        EXPECT_EQ(m.state.side(Side::Yellow).money, c[1].first);
        EXPECT_EQ(m.state.side(Side::Green).money, c[1].second);
    }
}

// The banner as it must look inside its box: black, a white outline and the three lines in white.
Screen expectedBanner(Side winner) {
    // Only the box from (40, 30) to (280, 90) of this screen is ever compared, so what lies
    // outside it does not matter here.
    Screen banner;
    banner.setColor(15);
    banner.box(40, 30, 280, 90);
    banner.text(6, 11, "IGRA TARVEN ZAVRSENA");
    if (winner == Side::Green) {
        banner.text(9, 8, " Pobjedio je zeleni igrac");
        banner.text(10, 8, "jer je zuti ostao bez para");
    } else {
        banner.text(9, 8, "  Pobjedio je zuti igrac");
        banner.text(10, 7, "jer je zeleni ostao bez para");
    }
    return banner;
}

// Every pixel outside the banner's box is the backdrop: a red tile entry, or 0 between tiles.
int nonBackdropPixelsOutside(const Screen& screen, int x1, int y1, int x2, int y2) {
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
            const int p = screen.pixel(x, y);
            // Rows and columns divisible by 5 are the gaps between tiles 4 pixels wide: (5, 1)
            // must be 0, while (1, 1) must hold an entry from 100 to 163.
            const bool ok = (x % 5 == 0 || y % 5 == 0) ? p == 0 : (p >= 100 && p <= 163);
            wrong += !ok;
        }
    }
    return wrong;
}

class GameOverBanner : public testing::TestWithParam<Side> {};

// The banner names the winner, stands through every key but Space (Escape included) while
// the mosaic shimmers once per pass, and Space clears the screen and ends the program.
TEST_P(GameOverBanner, StandsUntilSpaceWhileTheMosaicShimmers) {
    const Side winner = GetParam();
    ScriptedMachine m;
    m.platform.setDrawColor(9);
    // Colour 9 is neither a gap nor a tile entry, so any pixel of the old field left outside the
    // box is counted as wrong.
    m.platform.fillBox(0, 0, 319, 199);  // the battle field, which the banner's screen clears
    // The explicit length keeps the two-character key that begins with a zero character, which
    // would otherwise end the string at once. The empty string stands for a poll that finds no
    // key.
    const std::vector<std::string> others = {"\x1b", "a", "4", "s", "5", "d", std::string("\0;", 2), "", "q", "\r"};
    std::vector<std::string> keys = others;
    keys.push_back(" ");
    m.platform.typeKeys(keys);
    const Screen banner = expectedBanner(winner);
    // One entry per poll, holding the number of palette changes made between that poll and the
    // next.
    std::vector<int> shimmersAfterPoll;
    IndexPixels firstPoll{};
    m.platform.onCall = [&](PlatformCall call) {
        if (call == PlatformCall::SetPaletteEntry) {
            // A palette change before the first poll has no entry to go into; the assertion fails
            // and leaves the hook before back() is called on an empty vector.
            ASSERT_FALSE(shimmersAfterPoll.empty());
            ++shimmersAfterPoll.back();
        }
        if (call != PlatformCall::PollKey) return;
        const Screen& screen = m.platform.screen();
        if (shimmersAfterPoll.empty()) {
            // The first frame is the reference for later polls. The comparison uses colour
            // indexes, so the shimmer, which changes only the palette, does not count as a change
            // of the screen.
            firstPoll = screen.pixels();
            EXPECT_EQ(differingPixels(screen, banner, 40, 30, 280, 90), 0) << "the banner's box and text";
            EXPECT_EQ(nonBackdropPixelsOutside(screen, 40, 30, 280, 90), 0);
        } else if (screen.pixels() != firstPoll) {
            ADD_FAILURE() << "the screen changed after poll " << shimmersAfterPoll.size();
        }
        shimmersAfterPoll.push_back(0);
    };

    bool ended = false;
    try {
        showGameOver(m.platform, winner);
    } catch (const ProgramExit& exit) {
        // The end of the program arrives as an exception. If showGameOver simply returned, `ended`
        // would stay false and the test would fail.
        ended = exit.status == 0;
    }

    ASSERT_TRUE(ended);
    // Each of the ten other keys is followed by one shimmer, and Space by none, since the loop
    // ends at the poll that reads it.
    std::vector<int> expectedShimmers(others.size(), 1);
    expectedShimmers.push_back(0);
    EXPECT_EQ(shimmersAfterPoll, expectedShimmers);
    EXPECT_EQ(countPixels(m.platform.screen(), 0, 0, 319, 199, 0), kScreenWidth * kScreenHeight);
    const Palette& palette = m.platform.screen().palette();
    const Palette& vga = vgaDefaultPalette();
    // The shimmer may touch only the mosaic's entries from 100 on; the 100 below must still be the
    // VGA defaults.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(palette[i], vga[i]) << "entry " << i;
    int rampChanged = 0;
    // The comparison is with a plain red ramp, where entry 110 is {10, 0, 0}; one differing entry
    // is enough.
    for (int i = 0; i < 64; ++i) rampChanged += palette[100 + i] != Rgb6{static_cast<std::uint8_t>(i), 0, 0};
    EXPECT_GT(rampChanged, 0) << "the mosaic did not shimmer";
}

INSTANTIATE_TEST_SUITE_P(Resolution, GameOverBanner, testing::Values(Side::Green, Side::Yellow),
                         [](const testing::TestParamInfo<Side>& info) {
                             return std::string(info.param == Side::Green ? "GreenWins" : "YellowWins");
                         });

// Two hundred Escapes run the script dry while the banner still waits, so the exception is the
// script's and not the program's exit, and the box is unchanged at the end.
TEST(GameOverBanner, WithoutSpaceItNeverEnds) {
    ScriptedMachine m;
    m.platform.typeKeys(std::vector<std::string>(200, "\x1b"));
    EXPECT_THROW(showGameOver(m.platform, Side::Yellow), ScriptExhausted);
    EXPECT_FALSE(m.platform.ended());
    EXPECT_EQ(differingPixels(m.platform.screen(), expectedBanner(Side::Yellow), 40, 30, 280, 90), 0);
}

}  // namespace
}  // namespace tarven::test
