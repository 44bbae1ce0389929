/*
 * Checks the lines a GameStatus puts together: who the computer plays, the state, and the notice
 * that goes over the picture. One part feeds it directly through setConnection and entered; the
 * other plays a kept recording on a headless machine, with the status added to a ProgramObserver,
 * and collects each StatusWords handed to its callback. The expected lists are compared whole, so
 * an extra, missing or reordered report fails as much as a wrong word.
 */
#include "menu/GameStatus.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "input/Bindings.h"
#include "recording/RecordingFiles.h"
#include "session/GameSession.h"

namespace tarven {

// googletest finds this by argument-dependent lookup, so it stays outside the unnamed namespace
// below; a failed comparison then prints the three texts instead of raw bytes.
void PrintTo(const StatusWords& words, std::ostream* out) {
    *out << "{" << words.players << " | " << words.state << " | " << words.notice << "}";
}

namespace {

TEST(GameStatus, NamesWhatTheComputerPlaysAndHowWell) {
    EXPECT_EQ(computerPlays({}), "");
    EXPECT_EQ(computerPlays({ComputerSides::None, Strength::Hard}), "");
    EXPECT_EQ(computerPlays({ComputerSides::Green, Strength::Normal}), "the computer plays Green, normal");
    EXPECT_EQ(computerPlays({ComputerSides::Yellow, Strength::Easy}), "the computer plays Yellow, easy");
    EXPECT_EQ(computerPlays({ComputerSides::Both, Strength::Hard}), "the computer plays both sides, hard");
}

// The kept game that goes from the shop to the banner in half a second of polls and ends
// there with Space, played again on the headless machine while a GameStatus follows it:
// everything it told, in order.
std::vector<StatusWords> followedGame(bool asReplay) {
    const RecordingOrError read = readRecordingFile(TARVEN_KEPT_REPLAYS "/whole-game-banner.tarven");
    // ASSERT cannot be used in a function that returns a value, so a failed read is reported here
    // and the run goes on with an empty Recording.
    EXPECT_TRUE(read.recording) << read.error;
    const Recording recording = read.recording.value_or(Recording{});
    std::vector<StatusWords> told;
    GameStatus status([&told](const StatusWords& words) { told.push_back(words); });
    status.setPlayers({ComputerSides::Green, Strength::Normal});
    if (asReplay) status.followReplay(recording.polls());
    ProgramObserver observer;
    // The status must be added before the session is built and run, or it would miss the first
    // phases.
    observer.add(status);
    test::HeadlessPlatform machine;
    machine.recordTones(false);
    RecordingPolls polls(recording);
    SessionAsked asked = SessionAsked::replay(polls, recording.seed);
    GameSession session(machine, asked, observer);
    EXPECT_EQ(runHeadless(session, observer), RunEnd::EndProgram);
    return told;
}

TEST(GameStatus, SaysOnTheBannerWhichKeyEndsTheGameOverThePictureToo) {
    const std::vector<StatusWords> told = followedGame(false);
    const std::string players = "the computer plays Green, normal";
    const std::vector<StatusWords> expected = {
        {players, "", ""},
        {players, "Space ends the game", "Space ends the game"},
    };
    EXPECT_EQ(told, expected);

    ASSERT_EQ(playerBindings().rebind("banner.continue", "enter"), std::nullopt);
    const std::vector<StatusWords> rebound = followedGame(false);
    // The bindings are shared by the whole process: they go back to the defaults before the next
    // assertion can leave the test.
    playerBindings() = Bindings::defaults();
    ASSERT_FALSE(rebound.empty());
    EXPECT_EQ(rebound.back().state, "Enter ends the game");
}

// Watched, the keys are not the game's: its progress instead, in the game's own time.
TEST(GameStatus, SaysHowFarAReplayIsInTheGamesTime) {
    const std::vector<StatusWords> told = followedGame(true);
    const std::string players = "the computer plays Green, normal";
    const std::vector<StatusWords> expected = {
        {players, "", ""},
        {players, "replay 0:00 of 0:01", "replay 0:00 of 0:01"},
        {players, "replay 0:01 of 0:01", "replay 0:01 of 0:01"},
    };
    EXPECT_EQ(told, expected);
}

// What the connection does stands first; only what holds the game up goes over the picture.
TEST(GameStatus, TellsTheConnectionOverThePictureWhileItHoldsTheGameUp) {
    GameStatus status(nullptr);
    status.setConnection("waiting for a player on port 7436", true);
    EXPECT_EQ(status.words(), (StatusWords{"", "waiting for a player on port 7436", "waiting for a player on port 7436"}));
    status.setConnection("playing with 10.0.0.2:7436", false);
    EXPECT_EQ(status.words(), (StatusWords{"", "playing with 10.0.0.2:7436", ""}));
    status.entered({Phase::Banner, Side::Green, 9});
    // Both texts are joined with "; " in the state, while the notice takes only the key, because
    // this connection was set with false.
    EXPECT_EQ(status.words(), (StatusWords{"", "playing with 10.0.0.2:7436; Space ends the game", "Space ends the game"}));
    status.setConnection("the connection to 10.0.0.2:7436 was lost", true);
    EXPECT_EQ(status.words().notice, "the connection to 10.0.0.2:7436 was lost; Space ends the game");
}

}  // namespace
}  // namespace tarven
