#include "web/PageClock.h"

#include <gtest/gtest.h>

namespace tarven {
namespace {

TEST(PageClock, RunsWithThePageWhileInFront) {
    const PageClock clock;
    EXPECT_DOUBLE_EQ(clock.now(12.5), 12.5);
    EXPECT_FALSE(clock.hidden());
}

TEST(PageClock, StandsStillWhileHiddenAndGoesOnWhereItWas) {
    PageClock clock;
    clock.hide(10.0);
    EXPECT_TRUE(clock.hidden());
    EXPECT_DOUBLE_EQ(clock.now(11.0), 10.0);
    EXPECT_DOUBLE_EQ(clock.now(70.0), 10.0);
    clock.show(70.0);
    EXPECT_FALSE(clock.hidden());
    EXPECT_DOUBLE_EQ(clock.now(70.0), 10.0);  // no jump: no passes to make up
    EXPECT_DOUBLE_EQ(clock.now(71.0), 11.0);
}

TEST(PageClock, AddsUpEveryTimeAwayAndIgnoresRepeats) {
    PageClock clock;
    clock.show(1.0);  // in front already: nothing to add
    clock.hide(2.0);
    clock.hide(5.0);  // the first hide counts
    clock.show(6.0);
    clock.hide(8.0);
    clock.show(10.0);
    EXPECT_DOUBLE_EQ(clock.now(11.0), 5.0);  // 6 s away in all
}

TEST(PageClock, NeverRunsBackwardsOnAPageClockThatSteppedBack) {
    PageClock clock;
    clock.hide(10.0);
    clock.show(9.0);
    EXPECT_DOUBLE_EQ(clock.now(9.0), 9.0);
    EXPECT_GE(clock.now(10.0), 10.0);
}

}  // namespace
}  // namespace tarven
