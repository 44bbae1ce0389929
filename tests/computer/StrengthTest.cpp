/*
 * Plays full matches between pairs of strengths and checks the stronger side's share of wins.
 * Seeds run from 1 to the number of games, so all three pairings meet the same seeds.
 */
#include <gtest/gtest.h>

#include "ComputerMatch.h"

namespace tarven::test {
namespace {

// How often `strong` beats `weak` over fixed seeds, each playing Yellow in half the games.
double winRate(Strength strong, Strength weak, int games) {
    int won = 0;
    for (int game = 0; game < games; ++game) {
        const bool strongYellow = game % 2 == 0;
        const auto seed = static_cast<std::uint64_t>(game + 1);
        const MatchResult result =
            strongYellow ? playMatch(strong, weak, seed) : playMatch(weak, strong, seed);
        // A match stopped by its poll bound has no winner, which equals neither side, so it counts
        // against `strong`.
        won += result.winner == (strongYellow ? Side::Yellow : Side::Green);
    }
    return static_cast<double>(won) / games;
}

TEST(Strength, HardBeatsEasyNearlyAlwaysAndNormalSitsBetween) {
    constexpr int kGames = 60;
    const double hardOverEasy = winRate(Strength::Hard, Strength::Easy, kGames);
    const double normalOverEasy = winRate(Strength::Normal, Strength::Easy, kGames);
    const double hardOverNormal = winRate(Strength::Hard, Strength::Normal, kGames);
    // Over 60 games this asks for at least 57 wins; the two bounds below need at least 37 each.
    EXPECT_GE(hardOverEasy, 0.95);
    EXPECT_GT(normalOverEasy, 0.6);
    EXPECT_GT(hardOverNormal, 0.6);
}

}  // namespace
}  // namespace tarven::test
