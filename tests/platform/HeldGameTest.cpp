#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/FramebufferPlatform.h"

namespace tarven {
namespace {

// A backend on a virtual clock whose wait, once the clock reaches holdAt, holds the game
// for holdSeconds, as the window does while its overlay is open.
class HoldingMachine : public FramebufferPlatform {
public:
    void endProgram() override { throw 0; }

    double clock = 0.0;
    double holdAt = 1.0e9;
    double holdSeconds = 0.0;
    std::vector<double> toneStarts;

protected:
    double now() override { return clock; }
    void waitForInput(double until) override {
        clock += std::max(1.0e-6, until - clock);
        if (clock >= holdAt) {
            holdAt = 1.0e9;
            clock += holdSeconds;
            resumeAfterHold(holdSeconds);
        }
    }
    void present(const Screen&) override {}
    void startTone(float, double start, double) override { toneStarts.push_back(start); }
};

TEST(HeldGame, NoPassRunsWhileHeldAndThePassesGoOnAtTheirPaceWithoutCatchingUp) {
    HoldingMachine m;
    m.setGraphicsMode();
    m.holdAt = 2.0;
    m.holdSeconds = 30.0;
    std::vector<double> times;
    while (m.clock < 34.0) {
        m.pollKey();
        times.push_back(m.clock);
    }
    const auto during = std::count_if(times.begin(), times.end(), [](double t) { return t > 2.02 && t < 32.0; });
    EXPECT_EQ(during, 0);
    // After the hold, a second holds a second's passes, not the thirty seconds held.
    const auto after = std::count_if(times.begin(), times.end(), [](double t) { return t >= 32.1 && t < 33.1; });
    EXPECT_NEAR(static_cast<double>(after), kPassesPerSecond, 10.0);
    int most = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (times[i] < 32.0) continue;
        const auto within = std::count_if(times.begin() + static_cast<std::ptrdiff_t>(i), times.end(),
                                          [&](double t) { return t < times[i] + 0.001; });
        most = std::max(most, static_cast<int>(within));
    }
    EXPECT_LE(most, 5) << "a burst of passes made up for the hold";
}

// A pause of the game's held in the middle lasts its own length besides the hold. A tone
// sounds out while held, so the one after it starts when the hold ends, not in the past.
TEST(HeldGame, APauseLastsItsLengthBesidesTheHoldAndATonePastItsEndStartsWhenTheHoldEnds) {
    HoldingMachine paused;
    paused.setGraphicsMode();
    paused.holdAt = 0.5;
    paused.holdSeconds = 20.0;
    paused.pauseOrKey(1);
    EXPECT_NEAR(paused.clock, 20.0 + pauseLength(1), 0.02);

    HoldingMachine toned;
    toned.setGraphicsMode();
    toned.holdAt = 0.5;
    toned.holdSeconds = 20.0;
    toned.playTone(440.0f, 18.2f);  // a second
    toned.playTone(440.0f, 1.0f);   // waits for the first to end, and is held there
    ASSERT_EQ(toned.toneStarts.size(), 2u);
    EXPECT_NEAR(toned.toneStarts[1], 20.5, 0.02);
    EXPECT_NEAR(toned.clock, 20.5, 0.02);
}

}  // namespace
}  // namespace tarven
