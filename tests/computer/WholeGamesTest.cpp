#include <gtest/gtest.h>

#include "ComputerGame.h"

namespace tarven::test {
namespace {

struct WholeGameCase {
    const char* name;
    std::vector<ComputerSeat> seats;
    std::optional<ScriptedSide> scripted;
    bool toBanner;  // two players that always keep the price of a unit never lose
};

class WholeGame : public testing::TestWithParam<WholeGameCase> {};

TEST_P(WholeGame, PlaysWithoutBreakingARule) {
    const WholeGameCase& c = GetParam();
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        GameSetup setup;
        setup.seats = c.seats;
        setup.scripted = c.scripted;
        setup.seed = seed;
        setup.maxPolls = c.toBanner ? 2000000 : 20000;
        GameRecord game;
        try {
            game = playGame(setup);
        } catch (const fuzz::InvariantBroken& broken) {
            FAIL() << "seed " << seed << ": " << broken.what;
        }
        EXPECT_EQ(game.banner, c.toBanner) << "seed " << seed << " after " << game.polls << " polls";
        const bool battled = std::any_of(game.phases.begin(), game.phases.end(),
                                         [](const PhaseStart& p) { return p.phase.phase == Phase::Aiming; });
        EXPECT_TRUE(battled) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Computer, WholeGame,
    testing::Values(
        WholeGameCase{"EasyAgainstScript", {{Side::Green, Strength::Easy}}, ScriptedSide{Side::Yellow}, true},
        WholeGameCase{"NormalAgainstScript", {{Side::Yellow, Strength::Normal}}, ScriptedSide{Side::Green}, true},
        WholeGameCase{"HardAgainstScript", {{Side::Green, Strength::Hard}}, ScriptedSide{Side::Yellow}, true},
        WholeGameCase{"EasyAgainstEasy", {{Side::Yellow, Strength::Easy}, {Side::Green, Strength::Easy}}, {}, true},
        WholeGameCase{
            "NormalAgainstNormal", {{Side::Yellow, Strength::Normal}, {Side::Green, Strength::Normal}}, {}, true},
        WholeGameCase{"HardAgainstNormal", {{Side::Yellow, Strength::Hard}, {Side::Green, Strength::Normal}}, {}, true},
        WholeGameCase{"HardAgainstHard", {{Side::Yellow, Strength::Hard}, {Side::Green, Strength::Hard}}, {}, false}),
    [](const testing::TestParamInfo<WholeGameCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarven::test
