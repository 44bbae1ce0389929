// The keyboard buffer, the pause, the tone timing and the random generator, all on the
// headless machine's virtual clock.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "headless/HeadlessMachine.h"

namespace tarven::test {
namespace {

constexpr double kTick = kTickSeconds;
constexpr double kPauseOfOneSecond = 18 * kTick;  // 18.2 ticks, whole ticks only
constexpr double kClockTolerance = 1e-9;

std::vector<std::string> pollAll(HeadlessPlatform& platform) {
    std::vector<std::string> keys;
    for (std::string key = platform.pollKey(); !key.empty(); key = platform.pollKey()) keys.push_back(key);
    return keys;
}

// ---------------------------------------------------------------------------------
// Key buffer

TEST(KeyBuffer, PollReturnsTheOldestWaitingKeyAndNothingWhenEmpty) {
    Machine m;
    EXPECT_EQ(m.platform.pollKey(), "");
    const std::string cursorUp{'\0', 'H'};
    m.platform.press("x");
    m.platform.press("A");
    m.platform.press(cursorUp);
    m.platform.press("4");
    EXPECT_EQ(m.platform.pollKey(), "x");
    m.platform.press("w");
    EXPECT_EQ(pollAll(m.platform), (std::vector<std::string>{"A", cursorUp, "4", "w"}));
    EXPECT_EQ(m.platform.pollKey(), "");
}

TEST(KeyBuffer, HoldsSixteenKeysAndDropsPressesWhileFull) {
    Machine m;
    std::vector<std::string> pressed;
    for (char c = 'a'; c <= 't'; ++c) {  // 20 presses
        pressed.emplace_back(1, c);
        m.platform.press(pressed.back());
    }
    // The first sixteen wait; the four made while the buffer was full are lost.
    EXPECT_EQ(m.platform.pollKey(), "a");
    m.platform.press("z");  // room again: kept, behind the others
    std::vector<std::string> expected(pressed.begin() + 1, pressed.begin() + 16);
    expected.push_back("z");
    EXPECT_EQ(pollAll(m.platform), expected);
}

// ---------------------------------------------------------------------------------
// Pause: one second, or until the first key pressed during it; that key stays unread.

struct PauseCase {
    const char* name;
    std::vector<std::string> waitingBefore;
    double pressAt;  // seconds after the pause begins; negative: no press
    double expectedSeconds;
    std::vector<std::string> keysAfter;
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class Pause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(Pause, EndsAfterOneSecondOrAtTheFirstNewKey) {
    const PauseCase& c = GetParam();
    Machine m;
    for (const std::string& key : c.waitingBefore) m.platform.press(key);
    if (c.pressAt >= 0) m.platform.pressAfter(c.pressAt, "q");
    const double start = m.platform.clock();
    m.platform.pauseOrKey(1);
    EXPECT_NEAR(m.platform.clock() - start, c.expectedSeconds, kClockTolerance);
    EXPECT_EQ(pollAll(m.platform), c.keysAfter);
}

const PauseCase kPauseCases[] = {
    {"NoKey", {}, -1, kPauseOfOneSecond, {}},
    {"KeyPressedDuringIt", {}, 0.25, 0.25, {"q"}},
    {"KeyPressedJustBeforeTheEnd", {}, 0.98, 0.98, {"q"}},
    {"KeyWaitingBeforeDoesNotEndIt", {"z"}, -1, kPauseOfOneSecond, {"z"}},
    {"WaitingKeyThenNewKey", {"z", "y"}, 0.5, 0.5, {"z", "y", "q"}},
    {"KeyPressedAfterTheEnd", {}, 1.5, kPauseOfOneSecond, {}},
};

INSTANTIATE_TEST_SUITE_P(Platform, Pause, ::testing::ValuesIn(kPauseCases),
                         [](const ::testing::TestParamInfo<PauseCase>& info) { return std::string(info.param.name); });

// The rule every machine's pause follows, the framebuffer's and the network guest's: the
// whole timer ticks in it, an hour at most.
TEST(PauseLength, IsTheWholeTicksInItAnHourAtMost) {
    const struct {
        int seconds;
        int ticks;
    } cases[] = {{-5, 0}, {0, 0}, {1, 18}, {2, 36}, {5, 91}, {3600, 65520}, {3601, 65520}, {100000, 65520}};
    for (const auto& c : cases) EXPECT_EQ(pauseLength(c.seconds), c.ticks * kTick) << c.seconds << " s";
}

TEST(PauseLength, IsHowLongTheMachinePauses) {
    for (const int seconds : {2, 5}) {
        Machine m;
        const double t0 = m.platform.clock();
        m.platform.pauseOrKey(seconds);
        EXPECT_NEAR(m.platform.clock() - t0, pauseLength(seconds), kClockTolerance) << seconds << " s";
    }
}

// ---------------------------------------------------------------------------------
// Pacing: passes keep their pace, but while nobody presses a key the program sleeps
// once a frame and runs the passes that fell due in one go.

constexpr double kPass = 1.0 / kPassesPerSecond;

TEST(Pacing, IdlePassesKeepThePaceAndSleepOncePerFrame) {
    Machine m;
    (void)m.platform.pollKey();
    const double start = m.platform.clock();
    const std::uint64_t sleeps = m.platform.sleeps(), frames = m.platform.framesShown();
    int passes = 0;
    while (m.platform.clock() < start + 1.0) {
        (void)m.platform.pollKey();
        ++passes;
    }
    EXPECT_NEAR(passes, kPassesPerSecond, 2);
    EXPECT_NEAR(static_cast<double>(m.platform.framesShown() - frames), kDefaultFrameRate, 1);
    EXPECT_LE(m.platform.sleeps() - sleeps, static_cast<std::uint64_t>(kDefaultFrameRate) + 1);
}

TEST(Pacing, KeysAreReadAsSoonAsTheyArePressedNotAtTheNextFrame) {
    Machine m;
    (void)m.platform.pollKey();
    const double pressedAt = m.platform.clock() + 0.1003;
    m.platform.pressAfter(0.1003, "a");
    m.platform.pressAfter(0.1003, "b");
    while (m.platform.pollKey() != "a") ASSERT_LT(m.platform.clock(), pressedAt + 1.0);
    EXPECT_NEAR(m.platform.clock(), pressedAt, kClockTolerance);
    // The second waits for the next pass, not for the frame.
    EXPECT_EQ(m.platform.pollKey(), "b");
    EXPECT_LE(m.platform.clock(), pressedAt + kPass + kClockTolerance);
}

// A machine whose game follows another clock: unpaced, its passes take no time, and frames
// still show as they fall due; paced again, the passes keep their pace from then on.
TEST(Pacing, UnpacedPassesTakeNoTimeAndFramesStillShow) {
    HeadlessMachine machine;
    std::uint64_t presented = 0;
    machine.onFrame = [&presented](const Screen&) { ++presented; };
    (void)machine.pollKey();
    machine.setPaced(false);
    const double start = machine.clock();
    for (int i = 0; i < 1000; ++i) (void)machine.pollKey();
    EXPECT_EQ(machine.clock(), start);
    machine.setPaced(true);
    for (int i = 0; i < static_cast<int>(kPassesPerSecond); ++i) (void)machine.pollKey();
    EXPECT_NEAR(machine.clock(), start + 1.0, 2 * kPass);
    EXPECT_EQ(presented, machine.framesShown());
    EXPECT_NEAR(static_cast<double>(presented), kDefaultFrameRate, 2);
}

// A poll asked to wake on input other than keys (the network's) ends the idle wait for the
// next frame as soon as that input is there; the polls after it sleep as ever.
TEST(Pacing, AWakeUpOtherThanAKeyEndsTheWaitForTheFrame) {
    HeadlessMachine machine;
    (void)machine.pollKey();
    const double start = machine.clock();
    const double wakeAt = start + 0.005;
    const std::function<bool()> ready = [&machine, wakeAt] { return machine.clock() >= wakeAt; };
    // Without it, the idle passes would sleep from frame to frame.
    while (machine.clock() < wakeAt) (void)machine.pollKeyOrWake(ready);
    EXPECT_LT(machine.clock(), wakeAt + 0.003);
    EXPECT_LT(machine.clock(), start + 1.0 / kDefaultFrameRate);
    for (int i = 0; i < 10; ++i) (void)machine.pollKey();
    EXPECT_GE(machine.clock(), start + 1.0 / kDefaultFrameRate - 0.003) << "the wake stayed after its poll";
}

// ---------------------------------------------------------------------------------
// Tones: a tone waits for the one before it to end, then returns at once.

TEST(Tones, EachWaitsForTheOneBeforeAndReturnsWithoutWaitingForItself) {
    Machine m;
    const double t0 = m.platform.clock();
    m.platform.playTone(1700, 0.5f);
    EXPECT_NEAR(m.platform.clock(), t0, kClockTolerance);  // the first returns at once
    m.platform.playTone(1000, 0.5f);
    EXPECT_NEAR(m.platform.clock(), t0 + 0.5 * kTick, kClockTolerance);  // waited for the first only
    m.platform.playTone(37, 2);
    EXPECT_NEAR(m.platform.clock(), t0 + 1.0 * kTick, kClockTolerance);

    const auto& tones = m.platform.tones();
    ASSERT_EQ(tones.size(), 3u);
    const std::array<float, 3> frequencies = {1700, 1000, 37};
    const std::array<double, 3> lengths = {0.5, 0.5, 2};
    double start = t0;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tones[i].frequencyHz, frequencies[i]);
        EXPECT_NEAR(tones[i].start, start, kClockTolerance);  // back to back
        EXPECT_NEAR(tones[i].end - tones[i].start, lengths[i] * kTick, kClockTolerance);
        start = tones[i].end;
    }
}

TEST(Tones, AToneAfterSilenceStartsAtOnce) {
    Machine m;
    m.platform.playTone(1700, 0.5f);
    m.platform.pauseOrKey(1);
    const double t = m.platform.clock();
    m.platform.playTone(1000, 0.5f);
    EXPECT_NEAR(m.platform.clock(), t, kClockTolerance);
    ASSERT_EQ(m.platform.tones().size(), 2u);
    EXPECT_NEAR(m.platform.tones()[1].start, t, kClockTolerance);
}

TEST(Tones, AToneSoundsOnDuringAPauseWithoutLengtheningIt) {
    Machine m;
    const double t0 = m.platform.clock();
    m.platform.playTone(37, 2);
    m.platform.pauseOrKey(1);
    EXPECT_NEAR(m.platform.clock() - t0, kPauseOfOneSecond, kClockTolerance);
    ASSERT_EQ(m.platform.tones().size(), 1u);
    EXPECT_NEAR(m.platform.tones()[0].start, t0, kClockTolerance);
    EXPECT_NEAR(m.platform.tones()[0].end, t0 + 2 * kTick, kClockTolerance);

    // A pause cut short ends while the tone still sounds; the next tone waits for it.
    Machine n;
    const double s0 = n.platform.clock();
    n.platform.playTone(37, 2);
    n.platform.pressAfter(0.05, "k");
    n.platform.pauseOrKey(1);
    EXPECT_NEAR(n.platform.clock() - s0, 0.05, kClockTolerance);
    n.platform.playTone(1700, 0.5f);
    EXPECT_NEAR(n.platform.clock(), s0 + 2 * kTick, kClockTolerance);
}

// ---------------------------------------------------------------------------------
// Random numbers

TEST(RandomUnit, UniformOnZeroToOneInStepsOf2ToMinus24) {
    Machine m;
    std::array<int, 64> buckets{};
    double sum = 0;
    constexpr int kDraws = 100000;
    for (int i = 0; i < kDraws; ++i) {
        const float value = m.platform.randomUnit();
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        const double scaled = static_cast<double>(value) * 16777216.0;
        ASSERT_EQ(scaled, std::floor(scaled)) << value;
        ++buckets[static_cast<std::size_t>(std::floor(value * 64.0f))];
        sum += value;
    }
    // Every one of the 64 backdrop entries is reachable, none is favoured much.
    for (int count : buckets) {
        EXPECT_GT(count, kDraws / 64 * 8 / 10);
        EXPECT_LT(count, kDraws / 64 * 12 / 10);
    }
    EXPECT_NEAR(sum / kDraws, 0.5, 0.01);
}

TEST(RandomUnit, TheSeedDecidesTheSequence) {
    auto sequence = [](HeadlessPlatform& platform) {
        std::vector<float> values;
        for (int i = 0; i < 200; ++i) values.push_back(platform.randomUnit());
        return values;
    };
    HeadlessPlatform a(7), b(7), c(8);
    a.seedRandom();
    b.seedRandom();
    c.seedRandom();
    const std::vector<float> first = sequence(a);
    EXPECT_EQ(sequence(b), first);
    EXPECT_NE(sequence(c), first);  // the next second of the day gives another game
    a.seedRandom();
    EXPECT_EQ(sequence(a), first);

    // The seed the real machines use: seconds since midnight.
    EXPECT_LT(secondsSinceMidnight(), 86400u);
}

}  // namespace
}  // namespace tarven::test
