/*
 * Replays short timelines of status and notice changes and compares the full title text after each
 * step. Most tests hand a table to play(), which keeps one TitleNotices for the whole list, so a
 * row is checked on top of what earlier rows left behind. Time is just a number passed in, so ten
 * seconds pass without waiting. The last test makes its calls directly, since no step kind sets
 * the players text.
 */
#include "desktop/TitleNotices.h"

#include <gtest/gtest.h>

#include <string>

namespace tarven {
namespace {

// What happens to the title at a time, and what it says afterwards.
struct Step {
    double at;
    enum { Look, Status, Notice, LongNotice, End } what;
    // Look and End ignore this text, so their rows pass an empty string.
    const char* text;
    const char* title;
};

void play(std::initializer_list<Step> steps) {
    TitleNotices titles;
    for (const Step& s : steps) {
        if (s.what == Step::Status) titles.setStatus(s.text);
        if (s.what == Step::Notice) titles.notice(s.text, s.at);
        // The third argument is how long the notice stands: set at 0.0 it still shows at 9.9 and
        // is gone at 10.0.
        if (s.what == Step::LongNotice) titles.notice(s.text, s.at, 10.0);
        if (s.what == Step::End) titles.endNotice();
        EXPECT_EQ(titles.title(s.at), s.title) << "at " << s.at;
    }
}

TEST(TitleNotices, TheStatusStandsAfterTheNameUntilItIsCleared) {
    play({
        {100.0, Step::Look, "", "Tarven"},
        {101.0, Step::Status, "waiting for a player on port 7", "Tarven: waiting for a player on port 7"},
        {102.0, Step::Status, "playing with 10.0.0.2:7", "Tarven: playing with 10.0.0.2:7"},
        {103.0, Step::Status, "", "Tarven"},
    });
}

TEST(TitleNotices, ANoticeShowsOverTheStatusForTwoSecondsEachAndThenTheNewestStatus) {
    play({
        {0.0, Step::Notice, "volume 90 %", "Tarven: volume 90 %"},
        {1.9, Step::Look, "", "Tarven: volume 90 %"},
        {2.0, Step::Look, "", "Tarven"},
        {10.0, Step::Status, "waiting for a player on port 7", "Tarven: waiting for a player on port 7"},
        {20.0, Step::Notice, "sound off", "Tarven: sound off"},
        {21.0, Step::Status, "playing with 10.0.0.2:7", "Tarven: sound off"},
        // A notice over a notice has its own two seconds.
        {21.5, Step::Notice, "volume 100 %", "Tarven: volume 100 %"},
        {22.5, Step::Look, "", "Tarven: volume 100 %"},
        {23.5, Step::Look, "", "Tarven: playing with 10.0.0.2:7"},
    });
}

TEST(TitleNotices, TheFirstRunsHintStandsItsTenSecondsUnlessItIsEndedForTheStatus) {
    play({
        {0.0, Step::Status, "waiting for a player on port 7", "Tarven: waiting for a player on port 7"},
        {0.0, Step::LongNotice, "F1: keys and menu", "Tarven: F1: keys and menu"},
        {9.9, Step::Look, "", "Tarven: F1: keys and menu"},
        {10.0, Step::Look, "", "Tarven: waiting for a player on port 7"},
        {20.0, Step::LongNotice, "F1: keys and menu", "Tarven: F1: keys and menu"},
        {21.0, Step::End, "", "Tarven: waiting for a player on port 7"},
    });
}

// Who the computer plays stands at the end, whatever the status or a notice says before it.
TEST(TitleNotices, WhoTheComputerPlaysIsAlwaysSaidLast) {
    TitleNotices titles;
    titles.setPlayers("the computer plays Green, normal");
    EXPECT_EQ(titles.title(0.0), "Tarven — the computer plays Green, normal");
    titles.setStatus("Space ends the game");
    EXPECT_EQ(titles.title(0.0), "Tarven: Space ends the game — the computer plays Green, normal");
    titles.notice("volume 80 %", 1.0);
    EXPECT_EQ(titles.title(1.0), "Tarven: volume 80 % — the computer plays Green, normal");
    titles.setPlayers("");
    // By 5.0 the notice from 1.0 has run out, so the status returns, and the empty players text
    // removes the dash as well.
    EXPECT_EQ(titles.title(5.0), "Tarven: Space ends the game");
}

}  // namespace
}  // namespace tarven
