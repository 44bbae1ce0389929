// How well the computer plays at each strength, over headless games with fixed seeds in
// which each side of a pairing plays Yellow in half: the ladder (how often each strength
// beats the one below), the win rates of each against each with their 95 % intervals,
// the games that reach the poll limit undecided, each strength's shot accuracy, and what
// a game costs: the game's own minutes and the machine's milliseconds.
//   tarven_computer_strength [GAMES per pairing, default 200] [--jobs N] [--pace person]
// --pace person plays every strength against itself only, at a person's pace, with no
// poll limit: how long a game lasts for whoever sits at the keys.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ComputerMatch.h"

using namespace tarven;

namespace {

// One game to play. The list is built in full before any thread starts, and a game's position in
// it is also the position of its result.
struct Job {
    Strength yellow;
    Strength green;
    std::uint64_t seed;
    int pairing;  // index into the pairings
    bool firstYellow;  // the pairing's first strength plays Yellow
};

// What one job gave. The milliseconds are time elapsed on the steady clock around the whole match,
// so a thread's waits for a free core count too.
struct Played {
    MatchResult result;
    double cpuMs = 0.0;
};

// The first strength is never the higher of the two, and equals the second when a strength meets
// itself. The three counts add up to the games played; each vector gets one entry per game.
struct Pairing {
    Strength first = Strength::Normal;
    Strength second = Strength::Normal;
    int firstWins = 0;
    int secondWins = 0;
    int undecided = 0;
    std::vector<double> minutes;
    std::vector<double> cpuMs;
    std::vector<int> battles;
};

struct Accuracy {
    long shots = 0;
    long hits = 0;
    long nearMisses = 0;
};

// Wilson's interval for `wins` of `n` at 95 %.
std::pair<double, double> interval(int wins, int n) {
    // Needs n above zero, which main ensures by refusing a game count below 1. Unlike the plain p
    // ± z·sqrt(p(1-p)/n), this keeps a width at the extremes: 200 wins of 200 give a centre of
    // 0.9906 and a half width of 0.0094, so 98 to 100 %.
    const double z = 1.96, p = static_cast<double>(wins) / n, z2n = z * z / n;
    const double centre = (p + z2n / 2) / (1 + z2n);
    const double half = z * std::sqrt(p * (1 - p) / n + z2n / (4.0 * n)) / (1 + z2n);
    return {centre - half, centre + half};
}

// Undecided games stay in n, so they count as games not won. For 100 wins of 200 the text is "50 %
// (43-57)".
std::string rate(int wins, int n) {
    const auto [low, high] = interval(wins, n);
    char text[64];
    std::snprintf(text, sizeof text, "%.0f %% (%.0f-%.0f)", 100.0 * wins / n, 100.0 * low, 100.0 * high);
    return text;
}

// Takes its own copy, because sorting would disturb the caller's order. With an even count it
// returns the upper of the two middle values, not their mean: of 200 values, the 101st smallest.
double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string label(Strength s) { return levelAndName(s); }

// Results come back in the order of the jobs, whichever thread finishes first, so the caller can
// match the two lists by index.
std::vector<Played> playAll(const std::vector<Job>& jobs, int threads, std::uint64_t maxPolls, Pace pace) {
    std::vector<Played> played(jobs.size());
    // The shared counter hands each index to exactly one worker, so long and short games balance
    // themselves over the threads. Each worker ends on the first index past the list.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            const auto start = std::chrono::steady_clock::now();
            // No lock is needed: the vector has its full size before the threads start, and each
            // worker writes only the elements whose index it drew.
            played[i].result = playMatch(jobs[i].yellow, jobs[i].green, jobs[i].seed, maxPolls, pace);
            played[i].cpuMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(work);
    // The workers hold references to this function's locals, so all must have ended before it
    // returns.
    for (std::thread& t : pool) t.join();
    return played;
}

int usage() {
    std::fprintf(stderr, "usage: tarven_computer_strength [games per pairing] [--jobs N] [--pace person]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int games = 200;
    // The library may report 0 when it can't tell the number of cores; one thread is then used.
    int threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool personPace = false;
    for (int i = 1; i < argc; ++i) {
        // An option without its value falls through to the last branch, where atoi turns it into a
        // game count of 0.
        if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--pace") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "person") == 0) {
            personPace = true;
            ++i;
        } else games = std::atoi(argv[i]);
    }
    // Text that isn't a number reads as 0 and so ends here too, unless a later argument sets the
    // count again.
    if (games <= 0 || threads <= 0) return usage();

    std::vector<Strength> strengths;
    // Position i holds level i + 1. The accuracy tables are indexed by level minus one and rely on
    // this order.
    for (int level = 1; level <= kStrengthCount; ++level) strengths.push_back(*strengthOfLevel(level));
    std::vector<Pairing> pairings;
    for (std::size_t a = 0; a < strengths.size(); ++a) {
        // Starting at a takes each pair once and includes a strength against itself: three
        // strengths would give six pairings, or three at a person's pace.
        for (std::size_t b = a; b < strengths.size(); ++b) {
            if (!personPace || a == b) {
                Pairing p;
                p.first = strengths[a];
                p.second = strengths[b];
                pairings.push_back(p);
            }
        }
    }
    std::vector<Job> jobs;
    for (std::size_t p = 0; p < pairings.size(); ++p) {
        for (int game = 0; game < games; ++game) {
            // Every pairing uses the same seeds, 1 up to the game count, with the first strength
            // as Yellow on the odd seeds. An odd count gives it one more game as Yellow.
            const bool firstYellow = game % 2 == 0;
            const Strength first = pairings[p].first, second = pairings[p].second;
            jobs.push_back({firstYellow ? first : second, firstYellow ? second : first,
                            static_cast<std::uint64_t>(game + 1), static_cast<int>(p), firstYellow});
        }
    }

    const auto start = std::chrono::steady_clock::now();
    // A person's pace still has a bound, though a hundredfold one: 20,000,000 polls instead of
    // 200,000.
    const std::uint64_t maxPolls = personPace ? 100 * kMatchPollLimit : kMatchPollLimit;
    const std::vector<Played> played = playAll(jobs, threads, maxPolls, personPace ? Pace::human() : Pace::instant());
    std::vector<Accuracy> accuracy(strengths.size());
    // [shooter][target]: a strength's shots against each other one, its own level's rows alike.
    std::vector<std::vector<Accuracy>> against(strengths.size(), std::vector<Accuracy>(strengths.size()));
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        const MatchResult& r = played[i].result;
        Pairing& p = pairings[static_cast<std::size_t>(job.pairing)];
        // The winner is known by side, not by strength, since in a game of a strength against
        // itself the strengths couldn't tell the players apart.
        const Side firstSide = job.firstYellow ? Side::Yellow : Side::Green;
        if (!r.winner) ++p.undecided;
        else if (*r.winner == firstSide) ++p.firstWins;
        else ++p.secondWins;
        p.minutes.push_back(r.seconds / 60.0);
        p.cpuMs.push_back(played[i].cpuMs);
        p.battles.push_back(r.battles);
        const auto index = [](Strength s) { return static_cast<std::size_t>(levelOf(s) - 1); };
        // Each game is entered twice, once from each player's view. When both have the same
        // strength, both entries land in the same total and the same diagonal cell.
        for (const auto& [strength, other, stats] :
             {std::tuple{job.yellow, job.green, r.yellow}, std::tuple{job.green, job.yellow, r.green}}) {
            for (Accuracy* a : {&accuracy[index(strength)], &against[index(strength)][index(other)]}) {
                a->shots += stats.shots;
                a->hits += stats.shotsThatHit;
                a->nearMisses += stats.nearMisses;
            }
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Accepts the strengths in either order, because only one order is stored. At a person's pace
    // only equal strengths may be asked for; a pair that was never played aborts.
    auto pairingOf = [&](Strength a, Strength b) -> const Pairing& {
        for (const Pairing& p : pairings) {
            if ((p.first == a && p.second == b) || (p.first == b && p.second == a)) return p;
        }
        std::abort();
    };
    // Meaningful only for two different strengths: in a pairing of equals it would return just the
    // first player's wins.
    auto winsOf = [](const Pairing& p, Strength s) { return p.first == s ? p.firstWins : p.secondWins; };

    // These tables need games between different strengths, which a person's pace doesn't play.
    if (!personPace) {
        std::printf("The ladder: each strength against the one below, %d games (95 %% interval)\n\n", games);
        std::printf("| strength | beats the one below | undecided after %llu polls |\n|---|---|---|\n",
                    static_cast<unsigned long long>(kMatchPollLimit));
        for (std::size_t s = 1; s < strengths.size(); ++s) {
            const Pairing& p = pairingOf(strengths[s], strengths[s - 1]);
            std::printf("| %s over %s | %s | %d |\n", label(strengths[s]).c_str(), label(strengths[s - 1]).c_str(),
                        rate(winsOf(p, strengths[s]), games).c_str(), p.undecided);
        }
        std::printf("\nWins of the row over the column, %d games each (95 %% interval); on the diagonal, the games "
                    "undecided after %llu polls\n\n|  |",
                    games, static_cast<unsigned long long>(kMatchPollLimit));
        for (Strength s : strengths) std::printf(" %s |", label(s).c_str());
        std::printf("\n|---|");
        for (std::size_t s = 0; s < strengths.size(); ++s) std::printf("---|");
        std::printf("\n");
        for (Strength row : strengths) {
            std::printf("| %s |", label(row).c_str());
            for (Strength column : strengths) {
                // Mirrored cells read the same pairing from its two ends. With 120 wins, 70 losses
                // and 10 undecided of 200, they show 60 % and 35 %.
                const Pairing& p = pairingOf(row, column);
                if (row == column) std::printf(" %d undecided |", p.undecided);
                else std::printf(" %s |", rate(winsOf(p, row), games).c_str());
            }
            std::printf("\n");
        }
        std::printf("\nShots of the row that burst a unit of the column's\n\n|  |");
        for (Strength s : strengths) std::printf(" %s |", label(s).c_str());
        std::printf("\n|---|");
        for (std::size_t s = 0; s < strengths.size(); ++s) std::printf("---|");
        std::printf("\n");
        for (std::size_t row = 0; row < strengths.size(); ++row) {
            std::printf("| %s |", label(strengths[row]).c_str());
            for (const Accuracy& a : against[row]) {
                // The floor of 1 avoids dividing by zero when no shot was fired; the cell then
                // shows 0 %.
                std::printf(" %.0f %% |", 100.0 * static_cast<double>(a.hits) / static_cast<double>(std::max(1L, a.shots)));
            }
            std::printf("\n");
        }
        int undecided = 0;
        for (const Pairing& p : pairings) undecided += p.undecided;
        std::printf("\nGames undecided after %llu polls: %d of %zu (%.1f %%)\n",
                    static_cast<unsigned long long>(kMatchPollLimit), undecided, jobs.size(),
                    100.0 * undecided / static_cast<double>(jobs.size()));
    }

    std::printf("\nEach strength: its shots that burst an enemy unit, and its misses that an aim two steps off "
                "or nearer would have turned into hits, over all its games; a game against itself (medians)%s\n\n",
                personPace ? ", at a person's pace" : ", keys at once");
    std::printf("| strength | shots that hit | near misses | battles | game minutes | machine ms |\n"
                "|---|---|---|---|---|---|\n");
    for (Strength s : strengths) {
        const Accuracy& a = accuracy[static_cast<std::size_t>(levelOf(s) - 1)];
        // Accuracy covers the strength's games against every opponent played, but the medians come
        // from its games against itself alone.
        const Pairing& self = pairingOf(s, s);
        std::vector<double> battles(self.battles.begin(), self.battles.end());
        // The two percentages have different bases: 400 shots with 100 hits and 60 near misses
        // give 25.0 % of the shots and 20 % of the 300 misses.
        std::printf("| %s | %.1f %% of %ld | %.0f %% of the misses | %.0f | %.1f | %.0f |\n", label(s).c_str(),
                    100.0 * static_cast<double>(a.hits) / static_cast<double>(std::max(1L, a.shots)), a.shots,
                    100.0 * static_cast<double>(a.nearMisses) / static_cast<double>(std::max(1L, a.shots - a.hits)),
                    median(battles), median(self.minutes), median(self.cpuMs));
    }
    // The seconds cover playing and tallying, not printing.
    std::printf("\n%zu games on %d threads in %.0f s\n", jobs.size(), threads, seconds);
    return 0;
}
