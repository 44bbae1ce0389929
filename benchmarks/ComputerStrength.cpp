// How well the computer plays at each strength: the share of its shots that burst an
// enemy unit, and how often each strength beats each other one, over headless games with
// fixed seeds (each side of a pairing plays Yellow in half of them).
//   tarven_computer_strength [games per pairing, default 200]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ComputerMatch.h"

using namespace tarven;

namespace {

constexpr Strength kStrengths[] = {Strength::Easy, Strength::Normal, Strength::Hard};

struct Tally {
    ComputerStats shots;
    void add(const ComputerStats& s) {
        shots.shots += s.shots;
        shots.shotsThatHit += s.shotsThatHit;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int games = argc > 1 ? std::atoi(argv[1]) : 200;
    if (games <= 0) {
        std::fprintf(stderr, "usage: tarven_computer_strength [games per pairing]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    Tally accuracy[3];
    std::printf("wins of the row's strength over the column's, %d games each (undecided after 200 000 polls: no win)\n",
                games);
    std::printf("%-8s %8s %8s %8s\n", "", "easy", "normal", "hard");
    for (Strength a : kStrengths) {
        std::printf("%-8s", std::string(nameOf(a)).c_str());
        for (Strength b : kStrengths) {
            int won = 0;
            for (int game = 0; game < games; ++game) {
                const bool aYellow = game % 2 == 0;
                const MatchResult r = aYellow ? playMatch(a, b, static_cast<std::uint64_t>(game + 1))
                                              : playMatch(b, a, static_cast<std::uint64_t>(game + 1));
                const ComputerStats& mine = aYellow ? r.yellow : r.green;
                if (a == b || b != Strength::Hard) accuracy[static_cast<int>(a)].add(mine);
                won += r.winner == (aYellow ? Side::Yellow : Side::Green);
            }
            std::printf(" %7.1f%%", 100.0 * won / games);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    std::printf("shot accuracy (shots that burst at least one enemy unit):\n");
    for (Strength s : kStrengths) {
        const ComputerStats& t = accuracy[static_cast<int>(s)].shots;
        std::printf("  %-7s %5.1f%% of %d shots\n", std::string(nameOf(s)).c_str(), 100.0 * t.shotsThatHit / t.shots,
                    t.shots);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f s\n", seconds);
    return 0;
}
