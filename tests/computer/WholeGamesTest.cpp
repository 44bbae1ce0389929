/*
 * Plays whole games at each strength and checks that they reach the banner. The parameterized test
 * goes through playGame, whose checked machine throws at a broken rule, and judges the returned
 * record. The last test wires machine, session and observer itself, because it needs the computer
 * players after the run, to read their shots and see that they have left the program.
 */
#include <gtest/gtest.h>

#include "ComputerGame.h"
#include "HeadlessPlatform.h"
#include "session/GameSession.h"

namespace tarven::test {
namespace {

struct WholeGameCase {
    const char* name;
    std::vector<ComputerSide> computer;
    std::optional<ScriptedSide> scripted;
};

class WholeGame : public testing::TestWithParam<WholeGameCase> {};

TEST_P(WholeGame, PlaysWithoutBreakingARule) {
    const WholeGameCase& c = GetParam();
    // Each case is played with three seeds, 33 games over the 11 cases. A missing banner lets the
    // next seed go on, but a broken rule ends the case, since FAIL returns from the test body.
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        GameSetup setup;
        setup.computer = c.computer;
        setup.scripted = c.scripted;
        setup.seed = seed;
        setup.maxPolls = 2000000;
        GameRecord game;
        try {
            game = playGame(setup);
        } catch (const fuzz::InvariantBroken& broken) {
            FAIL() << "seed " << seed << ": " << broken.what;
        }
        EXPECT_TRUE(game.banner) << "seed " << seed << " after " << game.polls << " polls";
        // Reaching the banner alone would not show that a turn was ever aimed, so the recorded
        // phases are searched too.
        const bool battled = std::any_of(game.phases.begin(), game.phases.end(),
                                         [](const PhaseStart& p) { return p.phase.phase == Phase::Aiming; });
        EXPECT_TRUE(battled) << "seed " << seed;
    }
}

// The scripted side is the one the computer does not play; where the computer has both, the empty
// braces mean no script. The names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Computer, WholeGame,
    testing::Values(
        WholeGameCase{"EasyAgainstScript", {{Side::Green, Strength::Easy}}, ScriptedSide{Side::Yellow}},
        WholeGameCase{"CasualAgainstScript", {{Side::Yellow, Strength::Casual}}, ScriptedSide{Side::Green}},
        WholeGameCase{"NormalAgainstScript", {{Side::Yellow, Strength::Normal}}, ScriptedSide{Side::Green}},
        WholeGameCase{"ToughAgainstScript", {{Side::Green, Strength::Tough}}, ScriptedSide{Side::Yellow}},
        WholeGameCase{"HardAgainstScript", {{Side::Green, Strength::Hard}}, ScriptedSide{Side::Yellow}},
        WholeGameCase{"EasyAgainstEasy", {{Side::Yellow, Strength::Easy}, {Side::Green, Strength::Easy}}, {}},
        WholeGameCase{"CasualAgainstCasual", {{Side::Yellow, Strength::Casual}, {Side::Green, Strength::Casual}}, {}},
        WholeGameCase{"NormalAgainstNormal", {{Side::Yellow, Strength::Normal}, {Side::Green, Strength::Normal}}, {}},
        WholeGameCase{"ToughAgainstTough", {{Side::Yellow, Strength::Tough}, {Side::Green, Strength::Tough}}, {}},
        WholeGameCase{"HardAgainstEasy", {{Side::Yellow, Strength::Hard}, {Side::Green, Strength::Easy}}, {}},
        WholeGameCase{"HardAgainstHard", {{Side::Yellow, Strength::Hard}, {Side::Green, Strength::Hard}}, {}}),
    [](const testing::TestParamInfo<WholeGameCase>& info) { return std::string(info.param.name); });

// The computer's players of both sides follow the one program of their session, each
// playing its own side, and leave it once it is over.
TEST(Computers, BothSidesEachPlayTheirOwnToTheBanner) {
    HeadlessPlatform machine(1);
    machine.recordTones(false);
    ProgramObserver observer;
    SessionAsked asked = SessionAsked::local(1, {{Side::Green, Strength::Easy}, {Side::Yellow, Strength::Easy}}, Pace::instant());
    GameSession session(machine, asked, observer);
    const ComputerPlayers& computer = *session.computer();
    // Taken from the banner phase while the program still runs, because phase() is null once it is
    // over. Being set also keeps Space from being pressed again.
    std::optional<Side> winner;
    machine.onCall = [&](PlatformCall call) {
        if (call != PlatformCall::PollKey) return;
        const ProgramPhase* phase = computer.phase();
        if (phase && phase->phase == Phase::Banner && !winner) {
            winner = phase->side;
            machine.press(" ");
        }
        // A bound for a game that never ends: the run then stops at a poll without a key and
        // returns something other than EndProgram, which fails the check below.
        if (machine.polls() >= 2000000) machine.endWhenScriptDone(true);
    };
    EXPECT_EQ(runHeadless(session, observer), RunEnd::EndProgram);
    EXPECT_TRUE(winner);
    EXPECT_GT(computer.player(Side::Yellow)->stats().shots, 0);
    EXPECT_GT(computer.player(Side::Green)->stats().shots, 0);
    EXPECT_EQ(computer.phase(), nullptr);  // the program is over
}

}  // namespace
}  // namespace tarven::test
