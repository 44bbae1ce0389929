#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/FramebufferPlatform.h"
#include "web/PageClock.h"

namespace tarven {
namespace {

// The web machine's pacing on a virtual page clock: a wait moves the page's time on, and
// a wait while the page is hidden lasts until it comes back in front, as a background
// tab's does. With gameClock false the game runs on the page's time itself.
class PageInATest : public FramebufferPlatform {
public:
    explicit PageInATest(bool gameClock) : gameClock_(gameClock) {}

    void endProgram() override { throw 0; }

    double pageTime = 0.0;
    double backInFrontAt = 0.0;
    PageClock clock;

protected:
    double now() override { return gameClock_ ? clock.now(pageTime) : pageTime; }
    void waitForInput(double until) override {
        if (clock.hidden()) {
            pageTime = backInFrontAt;
            clock.show(pageTime);
            return;
        }
        // At least a microsecond: a step below the rounding of the clocks would stall it.
        pageTime += std::max(1.0e-6, until - now());
    }
    void present(const Screen&) override {}
    void startTone(float, double, double) override {}

private:
    bool gameClock_;
};

// The page times of the passes of a polling loop that runs 2 s, is hidden for 30 s, and
// runs 2 s more.
std::vector<double> passesAroundABackgroundSpell(bool gameClock) {
    PageInATest page(gameClock);
    page.setGraphicsMode();
    std::vector<double> times;
    bool hidden = false;
    while (page.pageTime < 34.0) {
        page.pollKey();
        times.push_back(page.pageTime);
        if (!hidden && page.pageTime >= 2.0) {
            hidden = true;
            page.clock.hide(page.pageTime);
            page.backInFrontAt = page.pageTime + 30.0;
        }
    }
    return times;
}

// The most passes that run at one moment (within 1 ms of page time) after the page came
// back. While nobody presses a key, the passes of a frame run back to back when it is
// due: 250 a second at 60 frames make 4 or 5.
int burstAfterReturn(const std::vector<double>& times) {
    int most = 0;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (times[i] < 32.0) continue;
        const auto within = std::count_if(times.begin() + static_cast<std::ptrdiff_t>(i), times.end(),
                                          [&](double t) { return t < times[i] + 0.001; });
        most = std::max(most, static_cast<int>(within));
    }
    return most;
}

TEST(PausedTab, GoesOnAtItsPaceWithoutABurstOfCatchUpPasses) {
    const std::vector<double> times = passesAroundABackgroundSpell(true);
    const auto whileAway = std::count_if(times.begin(), times.end(), [](double t) { return t > 2.1 && t < 32.0; });
    EXPECT_EQ(whileAway, 0);
    EXPECT_LE(burstAfterReturn(times), 5);
    const auto lastSecond = std::count_if(times.begin(), times.end(), [](double t) { return t >= 33.0 && t < 34.0; });
    EXPECT_NEAR(static_cast<double>(lastSecond), 250.0, 5.0);
}

TEST(PausedTab, OnThePagesOwnClockTheLoopWouldRaceToCatchUp) {
    // What the page clock is for: the time away would come back as a burst.
    EXPECT_GT(burstAfterReturn(passesAroundABackgroundSpell(false)), 10);
}

}  // namespace
}  // namespace tarven
