#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReplayFixture.h"
#include "headless/HeadlessMachine.h"
#include "menu/GameStatus.h"
#include "menu/MenuOverlay.h"
#include "replay/ReplayControl.h"

namespace tarven {
namespace {

// A replay watched as the window and the page watch one: the machine scrubs it while it
// plays and forgets it after, the menu shows a replay's keys meanwhile, and the status
// tells its progress.
TEST(WatchReplay, TheMachineScrubsItWhileItPlaysAndTheMenuAndTheStatusKnowItIsAReplay) {
    const Recording game = test::computerGame(7, 20);
    HeadlessMachine machine;
    GameStatus status([](const StatusWords&) {});
    MenuOverlay menu([] { return std::vector<KeptGame>{}; });
    ProgramObserver observer;
    std::vector<ReplayScrubber*> scrubbers;
    std::vector<std::string> menuKeys;
    const auto scrubbedBy = [&](ReplayScrubber* scrubber) {
        scrubbers.push_back(scrubber);
        menuKeys.push_back(menu.keysInWords());
    };
    const GameEnd end = watchReplay(game, machine, scrubbedBy, status, menu, observer);
    ASSERT_EQ(scrubbers.size(), 2u);
    EXPECT_NE(scrubbers[0], nullptr);
    EXPECT_EQ(scrubbers[1], nullptr) << "the machine forgets the replay once it is over";
    EXPECT_EQ(menuKeys[1].rfind("Replay:", 0), 0u) << "a replay's keys while it played: " << menuKeys[1];
    EXPECT_NE(menu.keysInWords().rfind("Replay:", 0), 0u) << "the game's keys again after it";
    EXPECT_EQ(status.words().notice.rfind("replay ", 0), 0u) << status.words().notice;
    EXPECT_GT(end.polls, 0u);
}

}  // namespace
}  // namespace tarven
