#include "web/NextGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarven {
namespace {

// The last game asked for is the next, and each ask wakes the page once.
TEST(NextGameAsks, TheLastGameAskedIsTheNextAndEachOneWakesThePage) {
    int wakes = 0;
    NextGameAsks asks([&wakes] { ++wakes; });
    EXPECT_FALSE(asks.gameAsked());
    asks.askToWatch("recording");
    asks.askForGame({ComputerSides::Green, Strength::Hard});
    EXPECT_EQ(wakes, 2);
    ASSERT_TRUE(asks.gameAsked());
    const NextGame next = asks.take();
    EXPECT_FALSE(asks.gameAsked());
    EXPECT_EQ(next.players.sides, ComputerSides::Green);
    EXPECT_FALSE(next.recording) << "a game to play replaces the one to watch";
    EXPECT_FALSE(next.online);

    asks.askForOnline({online::Role::Guest, "ws://relay", "ABC", ""});
    const NextGame room = asks.take();
    ASSERT_TRUE(room.online);
    EXPECT_EQ(room.online->code, "ABC");
}

// While a player's online game is on, a game asked for waits for the player's answer;
// either answer takes the question back, and only "leave" asks for the game.
TEST(NextGameAsks, DuringAnOnlineGameTheGameAskedForWaitsForThePlayersAnswer) {
    int wakes = 0;
    NextGameAsks asks([&wakes] { ++wakes; });
    std::vector<std::string> shown;
    asks.askBeforeLeaving([&shown](const std::string& line) { shown.push_back(line); });
    asks.askToWatch("recording");
    EXPECT_TRUE(asks.questionAsked());
    EXPECT_FALSE(asks.gameAsked());
    EXPECT_FALSE(asks.answer(false));
    EXPECT_FALSE(asks.questionAsked());
    EXPECT_FALSE(asks.gameAsked()) << "stayed";
    EXPECT_EQ(shown, (std::vector<std::string>{NextGameAsks::leaveQuestion(), ""}));

    asks.askToWatch("recording");
    EXPECT_TRUE(asks.answer(true));
    EXPECT_TRUE(asks.gameAsked());
    EXPECT_EQ(wakes, 1);

    // The online game over: the question it stood for is taken back, and games come at once.
    asks.askForGame({});
    asks.askBeforeLeaving(nullptr);
    EXPECT_EQ(shown.back(), "");
    EXPECT_FALSE(asks.questionAsked());
    asks.askForGame({});
    EXPECT_EQ(wakes, 2);
}

}  // namespace
}  // namespace tarven
