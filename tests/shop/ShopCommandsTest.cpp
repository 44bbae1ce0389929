// The shop loop: entry, cursor keys, buying, the buy beeps, the start of the battle and
// Escape, watched at the shimmer of every pass (after the pass's key was handled).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CallRecorder.h"
#include "TestSupport.h"
#include "platform/Font8x8.h"
#include "shop/ShopCommands.h"

namespace tarven::test {
namespace {

constexpr float kRowPrice[8] = {0, 10, 20, 30, 50, 70, 100, 1};
const std::string kEscapeKey(1, '\x1b');
const std::string kCursorUpKey{'\0', 'H'};  // keys without a character: 0 and the scan code
const std::string kCursorDownKey{'\0', 'P'};

enum class VisitEnd { Returned, Escape, KeysUsedUp };

void PrintTo(VisitEnd end, std::ostream* os) {
    *os << (end == VisitEnd::Returned ? "returned" : end == VisitEnd::Escape ? "ended by Escape" : "keys used up");
}

// One shop visit on a recording machine. At each pass's shimmer the screen and the state
// are kept: by then the pass's key has been handled and the next pass has drawn nothing.
struct ShopVisit {
    RecordingMachine m;
    std::vector<Screen> atShimmer;
    std::vector<GameState> stateAtShimmer;
    VisitEnd end = VisitEnd::KeysUsedUp;

    void run(const std::vector<std::string>& keys) {
        m.platform.typeKeys(keys);
        m.platform.endWhenScriptDone(true);
        m.platform.onCall = [this](PlatformCall call) {
            if (call == PlatformCall::SetPaletteEntry) {
                atShimmer.push_back(m.platform.screen());
                stateAtShimmer.push_back(m.state);
            }
        };
        try {
            runShop(m.platform, m.state);
            end = VisitEnd::Returned;
        } catch (const ProgramExit& exit) {
            EXPECT_EQ(exit.status, 0);
            end = VisitEnd::Escape;
        } catch (const ScriptExhausted&) {
            end = VisitEnd::KeysUsedUp;  // the screen shows the board of the pass after the last key
        }
        m.platform.onCall = nullptr;
    }
    SideState& side(Side s) { return m.state.side(s); }
    const Screen& screen() const { return m.platform.screen(); }
};

std::vector<std::string> repeat(const std::string& key, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(std::max(times, 0)), key);
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Keys that take a side's cursor from row 1 down to `row`.
std::vector<std::string> cursorTo(Side side, int row) { return repeat(side == Side::Yellow ? "x" : "2", row - 1); }

// The height v of the bar standing on y = 178 in the three columns from `left`, -1 when
// there is none; the columns must agree and hold nothing above the bar.
int barHeight(const Screen& screen, int left) {
    int height = -1;
    for (int y = 178; y >= 21 && screen.pixel(left, y) != 0; --y) height = 178 - y;
    for (int x = left; x <= left + 2; ++x) {
        for (int y = 21; y <= 179; ++y) {
            const bool inBar = y <= 178 && y >= 178 - height;
            EXPECT_EQ(screen.pixel(x, y) != 0, inBar) << "bar column " << x << ", y " << y;
        }
    }
    return height;
}

int moneyBar(const Screen& screen, Side side) { return barHeight(screen, side == Side::Yellow ? 112 : 206); }
int priceBar(const Screen& screen, Side side) { return barHeight(screen, side == Side::Yellow ? 116 : 202); }

// The colour of the "OK" label at text row 22, `column`, read from its first glyph pixel.
int labelColour(const Screen& screen, int column) {
    const auto& glyph = kFont8x8[static_cast<unsigned char>('O')];
    for (int gy = 0; gy < 8; ++gy) {
        for (int gx = 0; gx < 8; ++gx) {
            if (glyph[gy] & (0x80 >> gx)) return screen.pixel(8 * (column - 1) + gx, 168 + gy);
        }
    }
    return -1;
}

// What a row's stock dots count.
float rowCount(const SideState& side, int row) {
    switch (row) {
        case 1: return side.stockOf(UnitSize::Large);
        case 2: return side.stockOf(UnitSize::Medium);
        case 3: return side.stockOf(UnitSize::Small);
        case 4: return side.stockOf(UnitSize::Tiny);
        case 5: return side.hasSteadyAim;
        case 6: return side.hasHeavyShell;
        default: return 0;
    }
}

void setRowCount(SideState& side, int row, float count) {
    switch (row) {
        case 1: side.stockOf(UnitSize::Large) = count; break;
        case 2: side.stockOf(UnitSize::Medium) = count; break;
        case 3: side.stockOf(UnitSize::Small) = count; break;
        case 4: side.stockOf(UnitSize::Tiny) = count; break;
        case 5: side.hasSteadyAim = count; break;
        case 6: side.hasHeavyShell = count; break;
        default: break;
    }
}

// ---------------------------------------------------------------------------------
// Cursor keys

struct CursorCase {
    const char* name;
    std::vector<std::string> keys;
    int yellowRow, greenRow;
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class ShopCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(ShopCursor, MovesOneRowPerKeyWithinRowsOneToSeven) {
    const CursorCase& c = GetParam();
    ShopVisit visit;
    visit.run(c.keys);
    EXPECT_EQ(visit.end, VisitEnd::KeysUsedUp);
    EXPECT_EQ(visit.side(Side::Yellow).shopRow, c.yellowRow);
    EXPECT_EQ(visit.side(Side::Green).shopRow, c.greenRow);
    // Moving buys nothing and sounds nothing.
    for (Side side : kSides) {
        EXPECT_EQ(visit.side(side).money, 50);
        EXPECT_EQ(visit.side(side).stock, startingGameState().side(side).stock);
    }
    EXPECT_TRUE(visit.m.platform.tones().empty());
}

const CursorCase kCursorCases[] = {
    {"XMovesYellowDown", {"x", "x"}, 3, 1},
    {"UpperCaseLettersMoveToo", {"X", "X", "W"}, 2, 1},
    {"WStaysOnRow1", {"w", "W"}, 1, 1},
    {"XStopsOnReady", repeat("x", 9), 7, 1},
    {"GreenDigitsMoveGreen", {"2", "2", "8"}, 1, 2},
    {"EightStaysOnRow1", {"8"}, 1, 1},
    {"TwoStopsOnReady", repeat("2", 9), 1, 7},
    {"BothSidesAtOnce", {"x", "2", "X", "2", "8", "x", "w"}, 3, 2},
    {"OtherKeysDoNothing", {"s", "d", "5", "6", "1", "3", "q", " ", kCursorUpKey, kCursorDownKey}, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Shop, ShopCursor, ::testing::ValuesIn(kCursorCases),
                         [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

// Every cursor key erases the side's price bar with the height it had in that pass, even
// when the cursor does not move; the next pass draws the bar of the new row.
struct PriceEraseCase {
    const char* name;
    Side side;
    int fromRow;
    std::string key;
    int toRow;
};

void PrintTo(const PriceEraseCase& c, std::ostream* os) { *os << c.name; }

class ShopPriceBarErase : public ::testing::TestWithParam<PriceEraseCase> {};

TEST_P(ShopPriceBarErase, ErasesTheOldBarAndTheNextPassDrawsTheNewOne) {
    const PriceEraseCase& c = GetParam();
    const Side other = c.side == Side::Yellow ? Side::Green : Side::Yellow;
    ShopVisit visit;
    const std::vector<std::string> setup = cursorTo(c.side, c.fromRow);
    visit.run(join(setup, {c.key}));
    ASSERT_EQ(visit.atShimmer.size(), setup.size() + 1);
    EXPECT_EQ(visit.side(c.side).shopRow, c.toRow);

    const Screen& keyPass = visit.atShimmer.back();
    EXPECT_EQ(priceBar(keyPass, c.side), -1) << "the whole bar is erased in the key's pass";
    EXPECT_EQ(moneyBar(keyPass, c.side), 50);
    EXPECT_EQ(priceBar(keyPass, other), 10);  // the other side's bar is left alone
    EXPECT_EQ(priceBar(visit.screen(), c.side), kRowPrice[c.toRow]);
    EXPECT_EQ(visit.side(c.side).shownPrice, kRowPrice[c.toRow]);
}

const PriceEraseCase kPriceEraseCases[] = {
    {"WOnRow1", Side::Yellow, 1, "w", 1},
    {"XOnReady", Side::Yellow, 7, "x", 7},
    {"EightOnRow1", Side::Green, 1, "8", 1},
    {"TwoOnReady", Side::Green, 7, "2", 7},
    {"XFromHeavyShellToReady", Side::Yellow, 6, "x", 7},
    {"UpperWFromTiny", Side::Yellow, 4, "W", 3},
    {"EightFromHeavyShell", Side::Green, 6, "8", 5},
    {"TwoFromRow1", Side::Green, 1, "2", 2},
};

INSTANTIATE_TEST_SUITE_P(Shop, ShopPriceBarErase, ::testing::ValuesIn(kPriceEraseCases),
                         [](const ::testing::TestParamInfo<PriceEraseCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------
// Buying

struct BuyCase {
    const char* name;
    Side side;
    int row;
    float money;
    float countBefore;  // stock of the row's size, or the upgrade flag
    std::string key;
    float moneyAfter;
    float countAfter;
    bool moneyBarErased;
};

void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class ShopBuy : public ::testing::TestWithParam<BuyCase> {};

TEST_P(ShopBuy, TakesThePriceOnlyWithAChangeOfStockOrUpgrade) {
    const BuyCase& c = GetParam();
    const Side other = c.side == Side::Yellow ? Side::Green : Side::Yellow;
    ShopVisit visit;
    visit.side(c.side).money = c.money;
    setRowCount(visit.side(c.side), c.row, c.countBefore);
    const SideState otherBefore = visit.side(other);
    const std::vector<std::string> setup = cursorTo(c.side, c.row);
    visit.run(join(setup, {c.key}));
    ASSERT_EQ(visit.atShimmer.size(), setup.size() + 1);

    EXPECT_EQ(visit.side(c.side).money, c.moneyAfter);
    EXPECT_EQ(rowCount(visit.side(c.side), c.row), c.countAfter);
    for (int row = 1; row <= 6; ++row) {  // the other rows keep the starting two Large and one Medium
        if (row != c.row) {
            EXPECT_EQ(rowCount(visit.side(c.side), row), row <= 2 ? 3 - row : 0) << "row " << row;
        }
    }
    EXPECT_EQ(visit.side(other).money, otherBefore.money);
    EXPECT_EQ(visit.side(other).stock, otherBefore.stock);

    // Both beeps on every press.
    ASSERT_EQ(visit.m.platform.tones().size(), 2u);
    // In the buy's pass the money bar is gone when the side could pay; the next pass
    // draws it at the new height, with nothing left of the old one above it.
    const int barInBuyPass = moneyBar(visit.atShimmer.back(), c.side);
    EXPECT_EQ(barInBuyPass, c.moneyBarErased ? -1 : static_cast<int>(c.money));
    EXPECT_EQ(moneyBar(visit.screen(), c.side), static_cast<int>(c.moneyAfter));
    EXPECT_EQ(moneyBar(visit.screen(), other), static_cast<int>(otherBefore.money));
}

const BuyCase kBuyCases[] = {
    {"MoneyTenBuysALargeLeavingOneRow", Side::Yellow, 1, 10, 2, "a", 0, 3, true},
    {"MoneyNineCannotPayForALarge", Side::Yellow, 1, 9, 2, "a", 9, 2, false},
    {"FiveLargeIsTheLimit", Side::Yellow, 1, 50, 5, "a", 50, 5, true},
    {"UpperCaseABuysAMedium", Side::Yellow, 2, 50, 1, "A", 30, 2, true},
    {"Small", Side::Yellow, 3, 35, 0, "a", 5, 1, true},
    {"FifthTiny", Side::Yellow, 4, 50, 4, "a", 0, 5, true},
    {"TinyOneShort", Side::Yellow, 4, 49, 0, "a", 49, 0, false},
    {"SteadyAim", Side::Yellow, 5, 70, 0, "a", 0, 1, true},
    {"SteadyAimOnlyOnce", Side::Yellow, 5, 100, 1, "a", 100, 1, true},
    {"HeavyShell", Side::Yellow, 6, 156, 0, "a", 56, 1, true},
    {"HeavyShellOneShort", Side::Yellow, 6, 99, 0, "a", 99, 0, false},
    {"ReadyAloneFlickersTheMoneyBar", Side::Yellow, 7, 5, 0, "a", 5, 0, true},
    {"ReadyAloneWithNoMoneyErasesNothing", Side::Yellow, 7, 0, 0, "A", 0, 0, false},
    {"GreenLarge", Side::Green, 1, 10, 2, "4", 0, 3, true},
    {"GreenSmallOneShort", Side::Green, 3, 29, 0, "4", 29, 0, false},
    {"GreenFiveTinyIsTheLimit", Side::Green, 4, 50, 5, "4", 50, 5, true},
    {"GreenHeavyShellOnlyOnce", Side::Green, 6, 156, 1, "4", 156, 1, true},
    {"GreenReadyAlone", Side::Green, 7, 1, 0, "4", 1, 0, true},
};

INSTANTIATE_TEST_SUITE_P(Shop, ShopBuy, ::testing::ValuesIn(kBuyCases),
                         [](const ::testing::TestParamInfo<BuyCase>& info) { return std::string(info.param.name); });

TEST(ShopBuyRepeated, StockStopsAtFiveAndMoneyNeverGoesBelowZero) {
    ShopVisit visit;
    visit.side(Side::Yellow).money = 156;
    visit.side(Side::Green).money = 25;
    visit.run(join(repeat("a", 5), repeat("4", 4)));
    // Yellow: 2 Large, three more, then two refused presses.
    EXPECT_EQ(visit.side(Side::Yellow).stockOf(UnitSize::Large), 5);
    EXPECT_EQ(visit.side(Side::Yellow).money, 126);
    // Green: two Large for 20, then 5 left is too little.
    EXPECT_EQ(visit.side(Side::Green).stockOf(UnitSize::Large), 4);
    EXPECT_EQ(visit.side(Side::Green).money, 5);
    const float expectedMoney[9][2] = {{146, 25}, {136, 25}, {126, 25}, {126, 25}, {126, 25},
                                       {126, 15}, {126, 5},  {126, 5},  {126, 5}};
    ASSERT_EQ(visit.stateAtShimmer.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(visit.stateAtShimmer[i].side(Side::Yellow).money, expectedMoney[i][0]) << "pass " << i + 1;
        EXPECT_EQ(visit.stateAtShimmer[i].side(Side::Green).money, expectedMoney[i][1]) << "pass " << i + 1;
    }
    // Every press beeps, bought or not: 1700 Hz then 1000 Hz, half a tick each, back to back.
    const auto& tones = visit.m.platform.tones();
    ASSERT_EQ(tones.size(), 18u);
    for (std::size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequencyHz, i % 2 == 0 ? 1700.0f : 1000.0f) << i;
        EXPECT_NEAR(tones[i].end - tones[i].start, 0.5 * kTickSeconds, 1e-9) << i;
        if (i % 2 == 1) {
            EXPECT_NEAR(tones[i].start, tones[i - 1].end, 1e-9) << i;
        }
    }
    // Five dots on Yellow's Large row.
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(visit.m.pixel(50 + 5 * j, 35), 15) << j;
}

// ---------------------------------------------------------------------------------
// Leaving the shop

struct StartCase {
    const char* name;
    std::string key;
    float yellowMoney, greenMoney;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class ShopStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ShopStart, EitherBuyKeyWithBothCursorsOnReadyEndsTheShopBuyingNothing) {
    const StartCase& c = GetParam();
    ShopVisit visit;
    visit.side(Side::Yellow).money = c.yellowMoney;
    visit.side(Side::Green).money = c.greenMoney;
    const GameState before = visit.m.state;
    const std::vector<std::string> keys = join(join(repeat("x", 6), repeat("2", 6)), {c.key});
    visit.run(keys);

    EXPECT_EQ(visit.end, VisitEnd::Returned);
    EXPECT_EQ(visit.m.platform.scriptLeft(), 0u);
    EXPECT_EQ(visit.atShimmer.size(), keys.size() - 1);  // no shimmer in the pass that leaves
    for (Side side : kSides) {
        EXPECT_EQ(visit.side(side).money, before.side(side).money);
        EXPECT_EQ(visit.side(side).stock, before.side(side).stock);
    }
    const auto& tones = visit.m.platform.tones();
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequencyHz, 1700.0f);
    EXPECT_EQ(tones[1].frequencyHz, 1000.0f);
}

const StartCase kStartCases[] = {
    {"YellowA", "a", 50, 50},
    {"YellowUpperA", "A", 0, 0},
    {"GreenFour", "4", 0, 156},
};

INSTANTIATE_TEST_SUITE_P(Shop, ShopStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

TEST(ShopNoStart, OneCursorOnReadyDoesNotEndTheShop) {
    const struct {
        const char* name;
        Side onReady;
        std::string key;
        float yellowLarge, greenLarge;  // a buy key of the side still on row 1 buys a Large
    } cases[] = {
        {"YellowReadyYellowKey", Side::Yellow, "a", 2, 2},
        {"YellowReadyGreenKey", Side::Yellow, "4", 2, 3},
        {"GreenReadyGreenKey", Side::Green, "4", 2, 2},
        {"GreenReadyYellowKey", Side::Green, "A", 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShopVisit visit;
        visit.run(join(cursorTo(c.onReady, 7), {c.key, "w", "8"}));
        EXPECT_EQ(visit.end, VisitEnd::KeysUsedUp);
        EXPECT_EQ(visit.atShimmer.size(), 9u);  // the keys after the buy key were handled
        EXPECT_EQ(visit.side(Side::Yellow).stockOf(UnitSize::Large), c.yellowLarge);
        EXPECT_EQ(visit.side(Side::Green).stockOf(UnitSize::Large), c.greenLarge);
        EXPECT_EQ(visit.m.platform.tones().size(), 2u);
    }
}

TEST(ShopEscape, ClearsTheScreenAndEndsTheProgramAtOnce) {
    ShopVisit visit;
    visit.run({"x", "4", kEscapeKey, "x", "a"});
    EXPECT_EQ(visit.end, VisitEnd::Escape);
    EXPECT_TRUE(visit.m.platform.ended());
    EXPECT_EQ(countPixels(visit.screen(), 0, 0, 319, 199, 0), kScreenWidth * kScreenHeight);
    // The keys before it were handled, the ones after it never read.
    EXPECT_EQ(visit.side(Side::Yellow).shopRow, 2);
    EXPECT_EQ(visit.side(Side::Green).stockOf(UnitSize::Large), 3);
    EXPECT_EQ(visit.m.platform.scriptLeft(), 2u);
    EXPECT_EQ(visit.atShimmer.size(), 2u);
    // Nothing after the clear: the program ends right there.
    const auto& calls = visit.m.platform.calls;
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back().kind, PlatformCall::ClearScreen);
    EXPECT_EQ(calls[calls.size() - 2].kind, PlatformCall::PollKey);
    EXPECT_EQ(calls[calls.size() - 2].text, kEscapeKey);
}

// ---------------------------------------------------------------------------------
// Shop entry and the loop

TEST(ShopEntrySteps, CapsMoneyAt156ForGood) {
    const struct {
        float yellow, green, yellowAfter, greenAfter;
    } cases[] = {{157, 156, 156, 156}, {200, 0, 156, 0}, {155, 1000, 155, 156}, {156.0f, 10, 156, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.yellow) + " and " + std::to_string(c.green));
        ShopVisit visit;
        visit.side(Side::Yellow).money = c.yellow;
        visit.side(Side::Green).money = c.green;
        visit.run(join(join(repeat("x", 6), repeat("2", 6)), {"a"}));  // buys nothing
        ASSERT_EQ(visit.end, VisitEnd::Returned);
        EXPECT_EQ(visit.side(Side::Yellow).money, c.yellowAfter);
        EXPECT_EQ(visit.side(Side::Green).money, c.greenAfter);
        // The bars show the capped money from the first pass on; at 156 the row y 21 stays black.
        EXPECT_EQ(moneyBar(visit.atShimmer.front(), Side::Yellow), static_cast<int>(c.yellowAfter));
        EXPECT_EQ(moneyBar(visit.atShimmer.front(), Side::Green), static_cast<int>(c.greenAfter));
    }
}

TEST(ShopEntrySteps, ClearsDrawsTheBackdropCapsThenDrawsTheFrameAndPutsBothCursorsOnRow1) {
    ShopVisit visit;
    visit.side(Side::Yellow).shopRow = 7;  // left from the last visit
    visit.side(Side::Green).shopRow = 7;
    visit.side(Side::Yellow).money = 300;
    float moneyWhenFrameStarts = 0;
    bool sawClear = false, sawFrame = false;
    int randomsBeforeFrame = 0;
    visit.m.platform.onCall = [&](PlatformCall call) {
        if (call == PlatformCall::ClearScreen) sawClear = true;
        if (call == PlatformCall::RandomUnit && !sawFrame) ++randomsBeforeFrame;
        // The frame's first drawing is its first black box, over the panel.
        if (call == PlatformCall::FillBox && !sawFrame && sawClear) {
            sawFrame = true;
            moneyWhenFrameStarts = visit.side(Side::Yellow).money;
        }
    };
    visit.m.platform.typeKeys({"a"});
    visit.m.platform.endWhenScriptDone(true);
    EXPECT_THROW(runShop(visit.m.platform, visit.m.state), ScriptExhausted);

    EXPECT_TRUE(sawClear);
    EXPECT_EQ(randomsBeforeFrame, 5120);  // the whole backdrop comes first
    EXPECT_EQ(moneyWhenFrameStarts, 156);
    // The cursors start on row 1: the buy key bought a Large instead of starting the battle.
    EXPECT_EQ(visit.side(Side::Yellow).shopRow, 1);
    EXPECT_EQ(visit.side(Side::Green).shopRow, 1);
    EXPECT_EQ(visit.side(Side::Yellow).stockOf(UnitSize::Large), 3);
    EXPECT_EQ(visit.side(Side::Yellow).money, 146);
}

TEST(ShopLoop, HandlesWaitingKeysOnePerPassOldestFirst) {
    ShopVisit visit;
    for (const char* key : {"x", "2", "x", "a", "W", "4"}) visit.m.platform.press(key);
    visit.run({});
    ASSERT_EQ(visit.stateAtShimmer.size(), 6u);
    const struct {
        float yellowRow, greenRow, yellowMoney, greenMoney;
    } expected[] = {{2, 1, 50, 50}, {2, 2, 50, 50}, {3, 2, 50, 50}, {3, 2, 20, 50}, {2, 2, 20, 50}, {2, 2, 20, 30}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("pass " + std::to_string(i + 1));
        const GameState& s = visit.stateAtShimmer[i];
        EXPECT_EQ(s.side(Side::Yellow).shopRow, expected[i].yellowRow);
        EXPECT_EQ(s.side(Side::Green).shopRow, expected[i].greenRow);
        EXPECT_EQ(s.side(Side::Yellow).money, expected[i].yellowMoney);
        EXPECT_EQ(s.side(Side::Green).money, expected[i].greenMoney);
    }
    EXPECT_EQ(visit.side(Side::Yellow).stockOf(UnitSize::Small), 1);
    EXPECT_EQ(visit.side(Side::Green).stockOf(UnitSize::Medium), 2);
}

TEST(ShopLoop, ReadyLabelTurnsWhiteAtTheEndOfThePassThatReachesReady) {
    ShopVisit visit;
    visit.run(join(repeat("x", 6), {"w", "2"}));
    ASSERT_EQ(visit.atShimmer.size(), 8u);
    // Before the labels of pass 6 are drawn, Yellow's still shows its dark shade.
    EXPECT_EQ(labelColour(visit.atShimmer[5], 5), 6);
    EXPECT_EQ(labelColour(visit.atShimmer[6], 5), 15);  // drawn white at the end of pass 6
    EXPECT_EQ(labelColour(visit.atShimmer[7], 5), 6);   // and dark again after leaving Ready
    EXPECT_EQ(labelColour(visit.screen(), 30), 2);
}

}  // namespace
}  // namespace tarven::test
