/*
 * Checks how a battle starts and how a side's aiming turn reads keys, moves its marker and fires.
 * Each test types a list of keys that ends in a fire key, runs the turn, and then looks at the
 * state it leaves. Some also hook the platform's calls, to see the screen in the middle of the
 * turn. Heights run from 30 to 140 with the centre at 85, and a smaller number is higher up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FieldTestSupport.h"
#include "TestSupport.h"
#include "battle/Aiming.h"
#include "placement/Placement.h"

namespace tarven::test {
namespace {

constexpr char kEscapeKey[] = "\x1b";

// Sets everything `startBattle` has to put back to some other value first, so that a reset left
// out shows.
TEST(StartBattle, DrawsTheUnitsAndPutsBothAimsAndTheMissCountBack) {
    ScriptedMachine m;
    setupBattleField(m.platform, m.state);
    putUnit(m.state, UnitSize::Large, 2, 60, 85);
    putUnit(m.state, UnitSize::Tiny, 9, 260, 40);
    putUnit(m.state, UnitSize::Medium, 7, 200, 120);
    m.state.unit(UnitSize::Medium, 7).alive = 0.0f;  // destroyed: not drawn
    for (Side side : kSides) {
        // Both sides own the steady aim here, and still have to start the battle from the centre.
        m.state.side(side).hasSteadyAim = 1.0f;
        m.state.side(side).aimY = side == Side::Yellow ? 30.0f : 140.0f;
    }
    m.state.missCount = 7;

    startBattle(m.platform, m.state);

    EXPECT_TRUE(glyphAt(m.platform.screen(), Side::Yellow, UnitSize::Large, 60, 85));
    EXPECT_TRUE(glyphAt(m.platform.screen(), Side::Green, UnitSize::Tiny, 260, 40));
    // The box is 9 by 9 pixels around (200, 120), so a count of 81 in colour 0 means that nothing
    // was drawn there.
    EXPECT_EQ(countPixels(m.platform.screen(), 196, 116, 204, 124, 0), 81) << "a destroyed unit was drawn";
    EXPECT_EQ(m.state.side(Side::Yellow).aimY, 85.0f);
    EXPECT_EQ(m.state.side(Side::Green).aimY, 85.0f);
    EXPECT_EQ(m.state.missCount, 0.0f);
    // Starting the battle must not use up a key meant for the first turn.
    EXPECT_EQ(m.platform.polls(), 0u);
}

struct AimCase {
    const char* name;
    Side side;
    bool steadyAim;
    float aimBefore;  // the side's aimY when its turn begins
    std::vector<std::string> keys;  // the last one fires
    float firedAt;
    // Makes a failure show the case's name instead of the bytes of the struct.
    friend void PrintTo(const AimCase& c, std::ostream* os) { *os << c.name; }
};

class AimKeys : public testing::TestWithParam<AimCase> {};

// The turn reads exactly the given keys, and the last one (a fire key) fires from the
// expected height with the slope of that height.
TEST_P(AimKeys, MoveTheMarkerWithinItsLineAndFire) {
    const AimCase& c = GetParam();
    ScriptedMachine m;
    SideState& side = m.state.side(c.side);
    side.hasSteadyAim = c.steadyAim ? 1.0f : 0.0f;
    side.aimY = c.aimBefore;
    // This and `shotY` start at values the turn has to change: 0 to 1, and 12 to 85.
    side.shotMissed = 0.0f;
    m.state.shotY = 12.0f;
    m.platform.typeKeys(c.keys);

    runAimingTurn(m.platform, m.state, c.side);

    // Keys that do nothing count too: each takes one poll.
    EXPECT_EQ(m.platform.polls(), c.keys.size()) << "the turn fired at another key than the last";
    EXPECT_EQ(side.aimY, c.firedAt);
    EXPECT_EQ(m.state.shotSlope, slopeFor(c.firedAt));
    EXPECT_EQ(m.state.shotY, 85.0f);
    EXPECT_EQ(side.shotMissed, 1.0f);
    const int markerX = static_cast<int>(battleProfile(c.side).markerX);
    // Three columns by the 115 rows from 28 to 142, which is the aim's range of 30 to 140 and two
    // rows beyond each end. All of them must be in colour 0.
    EXPECT_EQ(countPixels(m.platform.screen(), markerX - 1, 28, markerX + 1, 142, 0), 3 * 115)
        << "the marker is still on the screen after the fire";
}

// Yellow moves by one with w and x, by ten with q and z, recentres with a and fires with d, in
// either case; Green has 8 and 2, 9 and 3, 6, and 4. GreenSteps goes 85, 75, 65, 64, 65, 66, 76. A
// step past an end stops on it: 35 less ten gives 30, not 25, and 131 plus ten gives 140. The last
// two cases give each side the other's keys, which must leave the aim at 85.
INSTANTIATE_TEST_SUITE_P(
    Aiming, AimKeys,
    testing::Values(
        AimCase{"YellowWithoutSteadyAimStartsAtTheCentre", Side::Yellow, false, 30, {"d"}, 85},
        AimCase{"YellowWithSteadyAimStartsWhereItFired", Side::Yellow, true, 30, {"D"}, 30},
        AimCase{"GreenWithoutSteadyAimStartsAtTheCentre", Side::Green, false, 140, {"4"}, 85},
        AimCase{"GreenWithSteadyAimStartsWhereItFired", Side::Green, true, 140, {"4"}, 140},
        AimCase{"YellowOneStepsInBothCases", Side::Yellow, false, 85, {"w", "W", "w", "x", "d"}, 83},
        AimCase{"YellowTenStepsInBothCases", Side::Yellow, false, 85, {"q", "Q", "z", "q", "d"}, 65},
        AimCase{"YellowUpTenFrom35StopsAt30", Side::Yellow, true, 35, {"q", "w", "Q", "d"}, 30},
        AimCase{"YellowDownTenFrom135StopsAt140", Side::Yellow, true, 135, {"z", "x", "Z", "X", "d"}, 140},
        AimCase{"YellowRecentresInBothCases", Side::Yellow, true, 40, {"a", "w", "A", "d"}, 85},
        AimCase{"GreenSteps", Side::Green, false, 85, {"9", "9", "8", "2", "2", "3", "4"}, 76},
        AimCase{"GreenUpStopsAt30", Side::Green, true, 35, {"9", "8", "9", "4"}, 30},
        AimCase{"GreenDownStopsAt140", Side::Green, true, 131, {"3", "2", "3", "2", "4"}, 140},
        AimCase{"GreenRecentres", Side::Green, true, 33, {"8", "6", "4"}, 85},
        AimCase{"YellowIgnoresDigitsEscapeAndOtherKeys", Side::Yellow, false, 85,
                {"8", "2", "9", "3", "6", "4", kEscapeKey, "s", "e", " ", std::string("\0H", 2), "", "d"}, 85},
        AimCase{"GreenIgnoresLettersEscapeAndOtherKeys", Side::Green, false, 85,
                {"w", "x", "q", "z", "a", "d", "D", "W", kEscapeKey, "5", "0", std::string("\0P", 2), "", "4"}, 85}),
    [](const testing::TestParamInfo<AimCase>& info) { return std::string(info.param.name); });

// The slope is the difference and then the quotient, both in single precision, for every
// height of both lines.
TEST(RunAimingTurn, SlopeIsTheAimsOffsetOver127InSinglePrecision) {
    for (Side side : kSides) {
        for (int aim = 30; aim <= 140; ++aim) {
            ScriptedMachine m;
            // The steady aim makes the turn start at the height set here, so the fire key alone is
            // enough to fire from it.
            m.state.side(side).hasSteadyAim = 1.0f;
            m.state.side(side).aimY = static_cast<float>(aim);
            m.platform.typeKeys({side == Side::Yellow ? "d" : "4"});
            runAimingTurn(m.platform, m.state, side);
            // Worked out here rather than by `slopeFor`, and compared exactly: rounding in another
            // order or precision would fail.
            const float expected = (static_cast<float>(aim) - 85.0f) / 127.0f;
            ASSERT_EQ(m.state.shotSlope, expected) << "aim " << aim;
        }
    }
    // The other tests rely on `slopeFor`, so it is itself held against plain numbers at both ends
    // of the line.
    EXPECT_EQ(slopeFor(30), -55.0f / 127.0f);
    EXPECT_EQ(slopeFor(140), 55.0f / 127.0f);
}

TEST(RunAimingTurn, ReadsKeysThatWaitedBeforeTheTurn) {
    struct Waiting {
        Side side;
        std::vector<std::string> keys;
        float firedAt;
    };
    // Yellow goes from 85 to 84 to 74 and fires. In the last case Green goes to 95, ignores
    // Yellow's x and fires with 4, so the 8 is never read.
    for (const Waiting& w : {Waiting{Side::Yellow, {"w", "q", "d"}, 74}, Waiting{Side::Green, {"4"}, 85},
                             Waiting{Side::Green, {"3", "x", "4", "8"}, 95}}) {
        ScriptedMachine m;
        for (const std::string& key : w.keys) m.platform.press(key);
        runAimingTurn(m.platform, m.state, w.side);
        EXPECT_EQ(m.state.side(w.side).aimY, w.firedAt);
        EXPECT_EQ(m.state.shotSlope, slopeFor(w.firedAt));
        // A key behind the fire key stays for whoever polls next.
        EXPECT_EQ(m.platform.keyBuffer().size(), w.keys.back() == "8" ? 1 : 0);
    }
}

// On every pass the marker stands complete at its height and nothing else is on its line;
// every movement key erases it first, also when the height does not change; every pass but
// the fire pass shimmers once.
TEST(RunAimingTurn, MarkerIsRedrawnEveryPassAndErasedByEveryMovementKey) {
    struct Line {
        Side side;
        std::vector<std::string> keys;
        std::vector<std::string> movementKeys;
    };
    // Both lists run into each end of the line. After the recentring to 85, six steps of ten go
    // 95, 105, 115, 125, 135 and 140, and the single steps that follow change nothing but must
    // still erase the marker.
    const Line lines[] = {
        {Side::Yellow,
         {"", "w", "q", "Q", "q", "q", "q", "q", "w", "a", "A", "e", "z", "z", "z", "z", "z", "z", "x", "X", "d"},
         {"w", "W", "q", "Q", "x", "X", "z", "Z", "a", "A"}},
        {Side::Green,
         {"", "8", "9", "9", "9", "9", "9", "9", "8", "6", "6", "w", "3", "3", "3", "3", "3", "3", "2", "2", "4"},
         {"8", "9", "2", "3", "6"}},
    };
    for (const Line& line : lines) {
        ScriptedMachine m;
        setupBattleField(m.platform, m.state);
        m.platform.typeKeys(line.keys);
        const int markerX = static_cast<int>(battleProfile(line.side).markerX);
        std::size_t key = 0;
        int failures = 0;
        std::vector<int> shimmersAfterPoll;
        // Looks at the screen from inside the turn: at a poll the marker must stand complete, and
        // at a palette change it depends on the key just read. All failures are counted, but only
        // the first two are described.
        m.platform.onCall = [&](PlatformCall call) {
            const Screen& screen = m.platform.screen();
            if (call == PlatformCall::PollKey) {
                // Opens a new count for each poll, so that a shimmer is put down to the key read
                // before it.
                shimmersAfterPoll.push_back(0);
                const auto result = markerOf(screen, m.state, line.side);
                if (!result && ++failures < 3) ADD_FAILURE() << "poll " << key << ": " << result.message();
                // Three columns by the 129 rows from 21 to 149 are 387 pixels. The marker covers
                // 5, so 382 in colour 0 means there is no trail.
                const int others = countPixels(screen, markerX - 1, 21, markerX + 1, 149, 0);
                if (others != 3 * 129 - 5 && ++failures < 3) ADD_FAILURE() << "poll " << key << ": a marker trail";
                ++key;
            } else if (call == PlatformCall::SetPaletteEntry) {
                ++shimmersAfterPoll.back();
                // `key` was already moved on at the poll, so the key just read is the one before
                // it.
                const std::string& last = line.keys[key - 1];
                const bool moved = std::find(line.movementKeys.begin(), line.movementKeys.end(), last) !=
                                   line.movementKeys.end();
                const int black = countPixels(screen, markerX - 1, 21, markerX + 1, 149, 0);
                // After a movement key all 387 pixels must be clear; after any other key the
                // marker's 5 are still there.
                if (black != 3 * 129 - (moved ? 0 : 5) && ++failures < 3) {
                    ADD_FAILURE() << "key '" << last << "' left " << 3 * 129 - black << " marker pixels";
                }
            }
        };
        runAimingTurn(m.platform, m.state, line.side);
        EXPECT_EQ(key, line.keys.size());
        EXPECT_EQ(failures, 0);
        // For 21 keys that is twenty ones, then a zero for the pass that fires.
        std::vector<int> expectedShimmers(line.keys.size() - 1, 1);  // every pass but the fire pass
        expectedShimmers.push_back(0);
        EXPECT_EQ(shimmersAfterPoll, expectedShimmers);
        EXPECT_EQ(m.state.side(line.side).aimY, 140.0f);
    }
}

TEST(RunAimingTurn, FireErasesTheMarkerThenPlaysTheSidesSweepBackToBack) {
    for (Side side : kSides) {
        ScriptedMachine m;
        // One step of ten up, then fire: the marker last stood at 75, not at the centre, and that
        // is where its absence is checked.
        m.platform.typeKeys({side == Side::Yellow ? "q" : "9", side == Side::Yellow ? "d" : "4"});
        bool markerGoneAtFirstTone = false;
        m.platform.onCall = [&](PlatformCall call) {
            // No tone is on record yet, so this looks only at the moment of the first one.
            if (call == PlatformCall::PlayTone && m.platform.tones().empty()) {
                markerGoneAtFirstTone = markerAt(m.platform.screen(), static_cast<int>(battleProfile(side).markerX),
                                                 75, 0, 0);
            }
        };
        runAimingTurn(m.platform, m.state, side);

        EXPECT_TRUE(markerGoneAtFirstTone);
        const auto& tones = m.platform.tones();
        ASSERT_EQ(tones.size(), 10u);
        for (int k = 0; k < 10; ++k) {
            // Yellow's sweep rises from 100 to 1000 Hz, Green's falls from 1000 to 100.
            const float hz = side == Side::Yellow ? 100.0f * static_cast<float>(k + 1) : 1000.0f - 100.0f * k;
            EXPECT_EQ(tones[k].frequencyHz, hz) << k;
            EXPECT_NEAR(tones[k].ticks, 0.1f, 1e-4f) << k;
            if (k > 0) {
                // Compared exactly, as each tone has to begin at the very moment the one before
                // ends.
                EXPECT_EQ(tones[k].start, tones[k - 1].end) << "a gap before tone " << k;
            }
        }
    }
}

// Within a battle only SteadyAim carries the aim from one turn to the next; the next battle
// starts both at the centre again.
TEST(Battle, AimCarriesOverOnlyWithSteadyAim) {
    ScriptedMachine m;
    m.state.side(Side::Yellow).hasSteadyAim = 1.0f;
    m.state.side(Side::Green).hasSteadyAim = 0.0f;
    auto turn = [&m](Side side, std::vector<std::string> keys) {
        m.platform.typeKeys(keys);
        runAimingTurn(m.platform, m.state, side);
        return m.state.side(side).aimY;
    };
    // Yellow fires from 65 and starts its next turn there. Green fires from 75, but without the
    // steady aim it is back at 85 the next time.
    startBattle(m.platform, m.state);
    EXPECT_EQ(turn(Side::Yellow, {"q", "q", "d"}), 65.0f);
    EXPECT_EQ(turn(Side::Green, {"9", "4"}), 75.0f);
    EXPECT_EQ(turn(Side::Yellow, {"d"}), 65.0f);
    EXPECT_EQ(turn(Side::Green, {"4"}), 85.0f);
    EXPECT_EQ(turn(Side::Yellow, {"w", "d"}), 64.0f);
    // Yellow still has the steady aim and last fired from 64, yet the new battle puts it back to
    // 85, which gives a slope of 0.
    startBattle(m.platform, m.state);
    EXPECT_EQ(turn(Side::Yellow, {"d"}), 85.0f);
    EXPECT_EQ(m.state.shotSlope, 0.0f);
}

}  // namespace
}  // namespace tarven::test
