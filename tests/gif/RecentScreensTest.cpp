#include "gif/RecentScreens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarven {
namespace {

// What an encoder is handed, frame after frame.
struct TakenFrames final : GifFrameWriter {
    struct Taken {
        int left, top, width, height, delay, transparent;
    };
    std::vector<Taken> frames;
    bool write(const GifFrame& frame) override {
        frames.push_back({frame.left, frame.top, frame.width, frame.height, frame.delay, frame.transparent});
        return true;
    }
    int lasting() const {
        int total = 0;
        for (const Taken& frame : frames) total += frame.delay;
        return total;
    }
};

// A page showing a screen every 1.7 cs, as at 60 frames a second, for `shownSeconds`, then
// nothing until `now`: a dot that moves at each one, or a picture whose colours alone change.
struct Shown {
    const char* what;
    bool moves;
    int shownSeconds;
    int stillSeconds;   // the clock goes on with nothing shown (a replay paused)
    int lasting;        // of the clip, centiseconds
    std::size_t mostKept;
    std::size_t leastFrames;
};

TEST(RecentScreensTest, HoldTheLastTenSecondsAtTheGifsPace) {
    const Shown cases[] = {
        {"a moving picture, 30 s", true, 30, 0, 1000, RecentScreens::kMostScreens, 240},
        {"a moving picture, 4 s", true, 4, 0, 400, 101, 95},
        {"a moving picture, then 5 s paused", true, 30, 5, 1000, RecentScreens::kMostScreens, 120},
        {"a moving picture, then 20 s paused: the picture it stood at", true, 30, 20, 1000,
         RecentScreens::kMostScreens, 1},
        {"only the twinkle, 30 s: its colours once a second", false, 30, 0, 1000, 11, 9},
    };
    for (const Shown& shown : cases) {
        SCOPED_TRACE(shown.what);
        RecentScreens recent;
        Screen screen;
        screen.setColor(1);  // the colour that twinkles
        screen.fill(0, 0, kScreenWidth - 1, kScreenHeight - 1);
        std::int64_t at = 0;
        for (int step = 0; at < shown.shownSeconds * 100; ++step) {
            at = step * 17 / 10;
            if (shown.moves) {
                screen.setColor(step / kScreenWidth % 2 == 0 ? 15 : 2);
                screen.plot(step % kScreenWidth, 100);
            } else {
                screen.setPaletteEntry(1, step % 64);
            }
            recent.keep(screen, 1000 + at);
        }
        EXPECT_LE(recent.size(), shown.mostKept);
        TakenFrames taken;
        GifFrames frames(taken, 2);
        const std::int64_t now = 1000 + at + shown.stillSeconds * 100;
        ASSERT_TRUE(recent.replay(frames, now));
        EXPECT_NEAR(recent.lasting(now), shown.lasting, 2);
        ASSERT_FALSE(taken.frames.empty());
        EXPECT_NEAR(taken.lasting(), shown.lasting, 3);
        const TakenFrames::Taken& first = taken.frames.front();
        EXPECT_EQ(first.left, 0);
        EXPECT_EQ(first.top, 0);
        EXPECT_EQ(first.width, 640);
        EXPECT_EQ(first.height, 480);
        for (const TakenFrames::Taken& frame : taken.frames) {
            EXPECT_GE(frame.delay, 2);
            EXPECT_LE(frame.left + frame.width, 640);
            EXPECT_LE(frame.top + frame.height, 480);
        }
        EXPECT_GE(taken.frames.size(), shown.leastFrames);
    }
}

TEST(RecentScreensTest, NothingShownMakesNoClipAndAClockGoneBackStartsAnew) {
    RecentScreens recent;
    TakenFrames taken;
    GifFrames frames(taken, 1);
    EXPECT_FALSE(recent.replay(frames, 500));
    EXPECT_TRUE(taken.frames.empty());

    Screen screen;
    for (int at = 0; at <= 800; at += 2) {
        screen.plot(at % kScreenWidth, 10);
        recent.keep(screen, 5000 + at);
    }
    recent.keep(screen, 100);  // a clock of a new page's life
    EXPECT_EQ(recent.size(), 1u);
    EXPECT_EQ(recent.lasting(300), 200);
}

}  // namespace
}  // namespace tarven
