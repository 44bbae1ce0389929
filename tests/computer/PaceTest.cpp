#include <gtest/gtest.h>

#include <map>

#include "ComputerGame.h"
#include "input/Bindings.h"

namespace tarven::test {
namespace {

// Two computers at a person's pace, over a shop, the placements and the first battle.
GameRecord humanPacedGame() {
    GameSetup setup;
    setup.computer = {{Side::Yellow, Strength::Normal}, {Side::Green, Strength::Hard}};
    setup.pace = Pace::human();
    setup.seed = 3;
    setup.maxPolls = 150000;  // 10 minutes of play
    return playGame(setup);
}

std::optional<Side> keySide(const DeliveredKey& key) {
    const std::optional<Command> command = commandFor(key.phase.phase, key.key);
    return command ? command->side : std::nullopt;
}

TEST(Pace, NeverMoreKeysASecondThanAHeldKeyGives) {
    const GameRecord game = humanPacedGame();
    const auto most = static_cast<std::size_t>(Pace::kMaxKeysPerSecond);
    for (Side side : kSides) {
        std::vector<double> times;
        for (const DeliveredKey& key : game.keys) {
            if (keySide(key) == side) times.push_back(key.at);
        }
        ASSERT_GT(times.size(), 100u);
        // No second holds more than `most` of them.
        for (std::size_t i = 0; i + most < times.size(); ++i) {
            EXPECT_GE(times[i + most] - times[i], 1.0) << "keys " << i << " to " << i + most;
        }
    }
}

TEST(Pace, ThinksBeforeTheFirstKeyOfATurn) {
    const GameRecord game = humanPacedGame();
    int turns = 0;
    for (const PhaseStart& start : game.phases) {
        if (start.phase.phase == Phase::Shop) continue;  // both sides act there; see below
        if (start.phase.phase != Phase::Aiming && start.phase.phase != Phase::Placement) continue;
        const auto first = std::find_if(game.keys.begin(), game.keys.end(), [&](const DeliveredKey& k) {
            return k.phase == start.phase;
        });
        if (first == game.keys.end()) continue;
        ++turns;
        EXPECT_GE(first->at - start.at, Pace::kThinkSeconds - 1e-6) << "phase " << start.phase.entered;
    }
    EXPECT_GE(turns, 6);
    // In the shop each side waits before its own first key.
    const PhaseStart& shop = game.phases.front();
    ASSERT_EQ(shop.phase.phase, Phase::Shop);
    for (Side side : kSides) {
        const auto first = std::find_if(game.keys.begin(), game.keys.end(), [&](const DeliveredKey& k) {
            return k.phase == shop.phase && keySide(k) == side;
        });
        ASSERT_NE(first, game.keys.end());
        EXPECT_GE(first->at - shop.at, Pace::kThinkSeconds - 1e-6);
    }
}

}  // namespace
}  // namespace tarven::test
