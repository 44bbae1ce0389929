/*
 * Tests the background screenshot writer through its two calls: take() hands over a screen and
 * returns before the file is known to be written, and poll() later yields the results one by one,
 * in the order taken. Each test works in its own temporary folder and reads the files back to
 * compare their pixels or size. nextResult() bridges the wait between the two calls.
 */
#include "screenshot/ScreenshotTaker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ScreenshotTestSupport.h"

namespace tarven {
namespace {

using test::TempFolder;
using test::patternedScreen;
using test::readPng;

// The next result, polled as the game would; a generous bound so a wedged worker fails
// the test instead of hanging it.
std::optional<ScreenshotResult> nextResult(ScreenshotTaker& taker) {
    // The steady clock keeps the limit true even if the system time is changed during the wait.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        if (auto result = taker.poll()) return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

TEST(ScreenshotTakerTest, WritesCopiesOfTheScreenAndReportsEachInTurn) {
    TempFolder temp;
    ScreenshotTaker taker(temp.path() / "tarven");
    EXPECT_FALSE(taker.poll());

    const auto when = std::chrono::system_clock::now();
    Screen screen = patternedScreen(0);
    // Both shots get the same `when`, so their names would clash; the second must come out with
    // number 2.
    ASSERT_TRUE(taker.take(screen, when));
    // The game draws on at once: the shot must be of the screen as it was.
    screen = patternedScreen(1);
    ASSERT_TRUE(taker.take(screen, when));

    const std::optional<ScreenshotResult> first = nextResult(taker);
    const std::optional<ScreenshotResult> second = nextResult(taker);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(first->ok()) << first->error;
    ASSERT_TRUE(second->ok()) << second->error;
    EXPECT_EQ(first->path, temp.path() / "tarven" / screenshotName(localTime(when), 1));
    EXPECT_EQ(second->path, temp.path() / "tarven" / screenshotName(localTime(when), 2));
    EXPECT_EQ(readPng(first->path).rgb, screenshotPicture(patternedScreen(0)).rgb);
    EXPECT_EQ(readPng(second->path).rgb, screenshotPicture(patternedScreen(1)).rgb);
    EXPECT_FALSE(taker.poll());
}

TEST(ScreenshotTakerTest, ReportsAFailure) {
    TempFolder temp;
    // A regular file stands where a parent folder is needed, so creating the folder fails whatever
    // the user's rights.
    std::ofstream(temp.path() / "file") << "not a folder";
    ScreenshotTaker taker(temp.path() / "file" / "tarven");

    ASSERT_TRUE(taker.take(patternedScreen()));
    const std::optional<ScreenshotResult> result = nextResult(taker);
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->ok());
    EXPECT_TRUE(result->path.empty());
}

TEST(ScreenshotTakerTest, FinishesWhatItAcceptedBeforeItGoes) {
    TempFolder temp;
    const auto when = std::chrono::system_clock::now();
    {
        // Nothing polls here: leaving the scope destroys the taker, which must finish the accepted
        // shot first.
        ScreenshotTaker taker(temp.path());
        ASSERT_TRUE(taker.take(patternedScreen(), when));
    }
    // readPng gives width 0 for a missing or broken file, so this one check covers both.
    EXPECT_EQ(readPng(temp.path() / screenshotName(localTime(when))).width, 1280);
}

}  // namespace
}  // namespace tarven
