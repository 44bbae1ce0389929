// The key stream as the game meets it: held keys (repeated presses, some lost to the full
// buffer), a full buffer through a burst's pause, and keys typed ahead that the next phase
// reads, since the game never flushes the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "battle/Aiming.h"
#include "core/ProgramObserver.h"
#include "drawing/Backdrop.h"
#include "drawing/Widgets.h"
#include "placement/Placement.h"
#include "HeadlessPlatform.h"

namespace tarven::test {
namespace {

std::vector<std::string> readAll(HeadlessPlatform& platform) {
    std::vector<std::string> keys;
    for (std::string key = platform.pollKey(); !key.empty(); key = platform.pollKey()) keys.push_back(key);
    return keys;
}

std::vector<std::string> times(const std::string& key, int n) { return std::vector<std::string>(n, key); }

// ---------------------------------------------------------------------------------
// Held keys: every repeat is a press; presses made faster than the game polls wait in
// the buffer, and those made while it is full are lost.

struct HeldCase {
    const char* name;
    std::vector<std::string> atOnce;  // pressed together before the first poll
    std::vector<std::string> typed;   // then one press per poll
    float x, y;                       // where Yellow's Tiny unit is dropped
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class HeldKeys : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldKeys, MoveThePlacedUnitOnceForEveryPressTheBufferKept) {
    const HeldCase& c = GetParam();
    Machine m;
    m.state.side(Side::Yellow).stock = {0, 0, 0, 1};  // one Tiny unit, Green has nothing
    m.state.side(Side::Green).stock = {0, 0, 0, 0};
    setupBattleField(m.platform, m.state);
    for (const std::string& key : c.atOnce) m.platform.press(key);
    m.platform.typeKeys(c.typed);
    m.platform.typeKeys({"s"});
    m.platform.endWhenScriptDone(true);
    placeSideUnits(m.platform, m.state, Side::Yellow);
    const UnitSlot& unit = m.state.unit(UnitSize::Tiny, 1);
    EXPECT_EQ(unit.alive, 1.0f);
    EXPECT_EQ(unit.x, c.x);
    EXPECT_EQ(unit.y, c.y);
}

const HeldCase kHeldCases[] = {
    {"RepeatsReadOnePerPoll", {}, times("d", 30), 90, 85},
    {"ThirtyRepeatsBetweenTwoPollsKeepSixteen", times("d", 30), {}, 76, 85},
    {"FullBufferThenMoreRepeatsAsItDrains", times("x", 20), times("x", 10), 60, 85 + 26},
    {"HeldPastTheRightBound", {}, times("D", 120), 160, 85},
    {"HeldPastTheTopBound", times("w", 16), times("W", 50), 60, 30},
    {"HeldGreenKeysDoNothingForYellow", times("6", 16), times("8", 20), 60, 85},
};

INSTANTIATE_TEST_SUITE_P(KeyStream, HeldKeys, ::testing::ValuesIn(kHeldCases),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// A held key fills the buffer behind the fire key; the next turn reads what was kept.
TEST(HeldKeys, HeldUpKeyBehindTheFireKeyIsReadByTheNextTurn) {
    Machine m;
    startBattle(m.platform, m.state);
    m.platform.press("d");
    for (int k = 0; k < 30; ++k) m.platform.press("9");  // 15 kept behind "d"
    runAimingTurn(m.platform, m.state, Side::Yellow);
    EXPECT_EQ(m.state.shotSlope, 0.0f);
    EXPECT_EQ(m.platform.keyBuffer().size(), 15);
    m.platform.typeKeys({"4"});
    runAimingTurn(m.platform, m.state, Side::Green);
    EXPECT_EQ(m.state.side(Side::Green).aimY, 30.0f);  // 85 - 10 * 15, held at the bound
    EXPECT_EQ(m.state.shotSlope, -55.0f / 127.0f);
}

// ---------------------------------------------------------------------------------
// A full buffer during a burst's pause: the keys already waiting do not end it, a press
// made while the buffer is full is dropped but still ends it, and the waiting keys are
// read afterwards, oldest first.

struct FullPauseCase {
    const char* name;
    int waiting;                    // keys a, b, c ... waiting when the burst begins
    std::vector<double> pressesAt;  // seconds into the pause: presses of "z", "y", ...
    double seconds;                 // how long the burst lasts
    std::vector<std::string> extraKeys;  // read after the waiting ones
};

void PrintTo(const FullPauseCase& c, std::ostream* os) { *os << c.name; }

class FullBufferPause : public ::testing::TestWithParam<FullPauseCase> {};

TEST_P(FullBufferPause, FirstPressEndsItAndTheBufferIsReadOldestFirst) {
    const FullPauseCase& c = GetParam();
    Machine m;
    (void)m.platform.pollKey();  // the game has polled before any shot: its passes are paced
    std::vector<std::string> expected;
    for (int k = 0; k < c.waiting; ++k) {
        expected.emplace_back(1, static_cast<char>('a' + k));
        m.platform.press(expected.back());
    }
    for (std::size_t k = 0; k < c.pressesAt.size(); ++k) {
        m.platform.pressAfter(c.pressesAt[k], std::string(1, static_cast<char>('z' - k)));
    }
    const double start = m.platform.clock();
    drawBurst(m.platform, 100, 85, 3);
    EXPECT_DOUBLE_EQ(m.platform.clock() - start, c.seconds);
    // The rest of the flight: one palette change per column and no poll, for 2.5 s.
    for (int column = 0; column < 625; ++column) shimmerPalette(m.platform);
    EXPECT_GT(m.platform.clock() - start, 2.0);
    expected.insert(expected.end(), c.extraKeys.begin(), c.extraKeys.end());
    EXPECT_EQ(readAll(m.platform), expected);
}

constexpr double kFullPause = 18 * kTickSeconds;  // one second is 18 ticks

const FullPauseCase kFullPauseCases[] = {
    // Sixteen keys wait and nothing is pressed: the pause runs its whole second.
    {"FullBufferAloneDoesNotEndIt", 16, {}, kFullPause, {}},
    // A press while full is lost, but it ends the pause at once.
    {"DroppedPressEndsIt", 16, {0.25}, 0.25, {}},
    // Only the first press ends it; later ones, during the rest of the flight, are lost
    // while the buffer stays full.
    {"LaterPressesAreLostToo", 16, {0.1, 0.5, 2.0}, 0.1, {}},
    // With one place left the press that ends the pause is kept, behind the others.
    {"LastPlaceKeepsThePress", 15, {0.4, 0.6}, 0.4, {"z"}},
};

INSTANTIATE_TEST_SUITE_P(KeyStream, FullBufferPause, ::testing::ValuesIn(kFullPauseCases),
                         [](const ::testing::TestParamInfo<FullPauseCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------------
// Keys typed ahead across phases, through the whole program.

// Keeps the game state's last values after the program has ended.
struct FinalState : ProgramListener {
    const GameState* live = nullptr;
    GameState last{};
    void started(const GameState& state) override { live = &state; }
    void ended() override {
        last = *live;
        live = nullptr;
    }
};

struct WatchedGame {
    HeadlessPlatform platform{3};
    FinalState final;
    ProgramObserver observer;
    WatchedGame() {
        observer.add(final);
        platform.endWhenScriptDone(true);
    }
    RunEnd run() { return runHeadless(platform, observer); }
};

// Both cursors go to Ready one key per poll; then the buy key and the whole placement
// and Yellow's first aim are pressed at once. The shop ends at the buy key and leaves the
// rest in the buffer: the placement drops every unit on its start point and Yellow fires
// at 75 without another key.
TEST(TypedAhead, KeysBehindTheShopsLastKeyPlaceTheUnitsAndAim) {
    WatchedGame game;
    game.platform.typeText("xxxxxx222222");
    const std::vector<std::string> ahead = {"4", "s", "s", "s", "5", "5", "5", "q", "d"};
    bool pressed = false;
    game.platform.onCall = [&](PlatformCall call) {
        if (call != PlatformCall::PollKey || pressed || game.platform.scriptLeft() > 0) return;
        if (game.platform.keyBuffer().size() > 0) return;
        for (const std::string& key : ahead) game.platform.press(key);
        pressed = true;
    };
    EXPECT_EQ(game.run(), RunEnd::ScriptExhausted);
    ASSERT_TRUE(pressed);
    const GameState& s = game.final.last;
    for (UnitSize size : {UnitSize::Medium, UnitSize::Large}) {
        for (int slot : {1, 6}) {
            const int count = size == UnitSize::Large ? 2 : 1;
            for (int k = 0; k < count; ++k) {
                EXPECT_EQ(s.unit(size, slot + k).x, slot == 1 ? 60.0f : 260.0f);
                EXPECT_EQ(s.unit(size, slot + k).y, 85.0f);
            }
        }
    }
    for (int slot : {6, 7}) EXPECT_EQ(s.unit(UnitSize::Large, slot).alive, 1.0f);  // above Yellow's shell
    EXPECT_EQ(s.side(Side::Yellow).aimY, 75.0f);
    EXPECT_EQ(s.shotSlope, -10.0f / 127.0f);
    EXPECT_EQ(s.side(Side::Green).aimY, 85.0f);  // Green's turn found nothing left to read
}

// Keys pressed while Yellow's shell flies (the flight reads no keys) wait for Green's
// turn, which reads them in order: up 10 twice, then fire.
TEST(TypedAhead, KeysPressedDuringAFlightAreReadByTheNextTurn) {
    WatchedGame game;
    std::vector<std::string> keys = times("x", 6);  // Yellow to Ready
    for (const std::string& key : times("2", 6)) keys.push_back(key);
    keys.push_back("a");
    for (int unit = 0; unit < 3; ++unit) {  // Yellow's units at (60, 65), Green's at (260, 105)
        for (const std::string& key : times("w", 20)) keys.push_back(key);
        keys.push_back("s");
    }
    for (int unit = 0; unit < 3; ++unit) {
        for (const std::string& key : times("2", 20)) keys.push_back(key);
        keys.push_back("5");
    }
    keys.push_back("d");  // Yellow fires level: it passes between both sides' units
    game.platform.typeKeys(keys);
    int tones = 0;
    bool fired = false;
    int waitingAtGreensTurn = -1;
    game.platform.onCall = [&](PlatformCall call) {
        if (call == PlatformCall::PollKey && fired && waitingAtGreensTurn < 0) {
            waitingAtGreensTurn = game.platform.keyBuffer().size();
        }
        if (call != PlatformCall::PlayTone || ++tones != 3) return;  // after the buy beeps: Yellow's sweep
        fired = true;
        game.platform.pressAfter(0.3, "9");
        game.platform.pressAfter(0.5, "9");
        game.platform.pressAfter(0.7, "4");
    };
    EXPECT_EQ(game.run(), RunEnd::ScriptExhausted);
    ASSERT_TRUE(fired);
    EXPECT_EQ(waitingAtGreensTurn, 3);  // all three were pressed before Green's turn began
    const GameState& s = game.final.last;
    EXPECT_EQ(s.side(Side::Green).aimY, 65.0f);
    EXPECT_EQ(s.shotSlope, -20.0f / 127.0f);
    EXPECT_EQ(s.missCount, 2.0f);  // both shells missed
    EXPECT_EQ(s.side(Side::Yellow).aimY, 85.0f);
}

}  // namespace
}  // namespace tarven::test
