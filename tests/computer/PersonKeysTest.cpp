#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ComputerGame.h"

namespace tarven::test {
namespace {

struct MeddlingCase {
    const char* name;
    std::vector<ComputerSide> computer;
    std::optional<ScriptedSide> scripted;
};

class PersonKeys : public testing::TestWithParam<MeddlingCase> {};

// A person pressing the computer's keys at every other poll changes nothing: the game is
// given the very same keys at the very same polls, and ends the same.
TEST_P(PersonKeys, ForTheComputersSideAreIgnored) {
    const MeddlingCase& c = GetParam();
    GameSetup quiet;
    quiet.computer = c.computer;
    quiet.scripted = c.scripted;
    quiet.seed = 4;
    quiet.maxPolls = 30000;
    GameSetup meddled = quiet;
    for (const ComputerSide& played : c.computer) meddled.meddling.push_back(played.side);

    const GameRecord expected = playGame(quiet);
    const GameRecord got = playGame(meddled);
    ASSERT_EQ(got.keys.size(), expected.keys.size());
    for (std::size_t i = 0; i < got.keys.size(); ++i) {
        ASSERT_EQ(got.keys[i].poll, expected.keys[i].poll) << "key " << i;
        ASSERT_EQ(got.keys[i].key, expected.keys[i].key) << "key " << i;
    }
    EXPECT_EQ(std::memcmp(&got.finalState, &expected.finalState, sizeof(GameState)), 0);
    EXPECT_GT(expected.keys.size(), 200u);
}

INSTANTIATE_TEST_SUITE_P(
    Computer, PersonKeys,
    testing::Values(MeddlingCase{"GreenAgainstAPerson", {{Side::Green, Strength::Normal}}, ScriptedSide{Side::Yellow}},
                    MeddlingCase{"BothSides", {{Side::Yellow, Strength::Easy}, {Side::Green, Strength::Hard}}, {}}),
    [](const testing::TestParamInfo<MeddlingCase>& info) { return std::string(info.param.name); });

// Against a person the computer goes to OK and waits there: the shop ends at the person's
// buy on OK, however long after both cursors got there.
TEST(PersonKeys, StartTheBattleTheComputerWaitsForOnOk) {
    GameSetup setup;
    setup.computer = {{Side::Green, Strength::Normal}};
    setup.seed = 4;
    setup.maxPolls = 4000;
    for (std::uint64_t i = 0; i < 6; ++i) setup.presses.push_back({100 + 10 * i, "x"});  // to OK
    setup.presses.push_back({3000, "a"});
    const GameRecord game = playGame(setup);
    const auto placement = std::find_if(game.phases.begin(), game.phases.end(),
                                        [](const PhaseStart& p) { return p.phase.phase == Phase::Placement; });
    ASSERT_NE(placement, game.phases.end());
    EXPECT_EQ(placement->poll, 3001u);  // the buy is read at its poll, and the placement begins at the next
    EXPECT_EQ(game.finalState.side(Side::Yellow).money, 50.0f);  // nothing was bought by mistake
}

}  // namespace
}  // namespace tarven::test
