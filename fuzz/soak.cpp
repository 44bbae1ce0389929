// The soak: thousands of random-key games on the headless machine in one run, each to the
// game-over banner or to a bound of keys, with every invariant checked at every platform
// call. It reports how many games it played and how fast; it fails at the first broken
// invariant and leaves that game's keys in a file for tarven_fuzz_replay.
//   tarven_soak [--games N] [--seed S] [--max-keys K]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Invariants.h"
#include "KeyDriver.h"
#include "KeyRun.h"

using namespace tarven;
using namespace tarven::fuzz;

namespace {

struct Options {
    long games = 2000;
    std::uint64_t seed = 1;
    long maxKeys = 20000;
};

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {  // SplitMix64
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// Key-table indices: 0-20 the game's keys, 21 Escape, 22 Space, 23-31 keys the game ignores.
constexpr int kGameKeys = 21, kEscape = 21, kSpace = 22;

std::uint8_t playingKey(Rng& rng) {
    const int roll = rng.below(100);
    if (roll < 3) return static_cast<std::uint8_t>(kSpace);                    // closes the banner
    if (roll < 5) return static_cast<std::uint8_t>(kSpace + 1 + rng.below(9));  // ignored everywhere
    return static_cast<std::uint8_t>(rng.below(kGameKeys));
}

// One game's keys in the KeyDriver's format: mostly single presses of the game's keys,
// with held keys, idle polls, bursts, presses during pauses, odd keys and, rarely (about
// once in 50 000 operations), Escape, so that most games go on to the banner.
std::vector<std::uint8_t> randomGame(Rng& rng, long operations) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(operations) * 2);
    for (long op = 0; op < operations; ++op) {
        if (rng.below(50000) == 0) {
            bytes.push_back(kEscape);
            continue;
        }
        const int roll = rng.below(1000);
        if (roll < 40) {
            bytes.push_back(static_cast<std::uint8_t>(0xA0 + rng.below(32)));  // idle
        } else if (roll < 70) {
            const int count = 1 + rng.below(32);
            bytes.push_back(static_cast<std::uint8_t>(0xC0 + count - 1));  // burst
            for (int k = 0; k < count; ++k) bytes.push_back(playingKey(rng));
        } else if (roll < 100) {
            bytes.push_back(static_cast<std::uint8_t>(0xE0 + rng.below(32)));  // during the next pause
            bytes.push_back(playingKey(rng));
        } else if (roll < 130) {
            // A held key: its repeats, one per poll, drive the cursors, units and aims
            // against their bounds.
            const std::uint8_t key = playingKey(rng);
            const int repeats = 5 + rng.below(60);
            bytes.insert(bytes.end(), static_cast<std::size_t>(repeats), key);
            op += repeats - 1;
        } else if (roll < 140) {
            // Any character but Escape, or any key without a character.
            const int kind = rng.below(2);
            int code = rng.below(256);
            if (kind == 0 && code == 27) code = 28;
            bytes.push_back(static_cast<std::uint8_t>(0x80 + kind));
            bytes.push_back(static_cast<std::uint8_t>(code));
        } else {
            bytes.push_back(playingKey(rng));
        }
    }
    return bytes;
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        char* end = nullptr;
        const long long value = std::strtoll(argv[i + 1], &end, 10);
        if (*end != '\0' || value < 0) return false;
        if (name == "--games") {
            options.games = static_cast<long>(value);
        } else if (name == "--seed") {
            options.seed = static_cast<std::uint64_t>(value);
        } else if (name == "--max-keys") {
            options.maxKeys = static_cast<long>(value);
        } else {
            return false;
        }
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: tarven_soak [--games N] [--seed S] [--max-keys K]\n");
        return 2;
    }
    long banner = 0, closed = 0, escaped = 0, bounded = 0;
    std::uint64_t shots = 0, polls = 0, calls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long game = 0; game < options.games; ++game) {
        Rng rng(options.seed * 1000003ull + static_cast<std::uint64_t>(game));
        const std::vector<std::uint8_t> keys = randomGame(rng, options.maxKeys);
        KeyRunResult result;
        try {
            result = runKeyStream(keys.data(), keys.size(), rng.next());
        } catch (const InvariantBroken& broken) {
            const std::string file =
                "soak-failure-" + std::to_string(options.seed) + "-" + std::to_string(game) + ".keys";
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(keys.data()), static_cast<std::streamsize>(keys.size()));
            std::printf("game %ld (seed %llu): invariant broken: %s\nits keys are in %s\n", game,
                        static_cast<unsigned long long>(options.seed), broken.what.c_str(), file.c_str());
            return 1;
        }
        banner += result.bannerShown;
        if (result.end == RunEnd::EndProgram) {
            (result.bannerShown ? closed : escaped) += 1;
        } else {
            ++bounded;
        }
        shots += result.shots;
        polls += result.polls;
        calls += result.calls;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double perSecond = seconds > 0.0 ? 1.0 / seconds : 0.0;
    std::printf("soak: %ld games (seed %llu, at most %ld key operations each) in %.2f s, one thread of %u\n",
                options.games, static_cast<unsigned long long>(options.seed), options.maxKeys, seconds,
                std::thread::hardware_concurrency());
    std::printf("  reached the banner: %ld (closed by Space: %ld); quit by Escape: %ld; key bound: %ld\n", banner,
                closed, escaped, bounded);
    std::printf("  games per second: %.1f; shots: %llu, %.0f per second\n", options.games * perSecond,
                static_cast<unsigned long long>(shots), static_cast<double>(shots) * perSecond);
    std::printf("  key polls: %llu; platform calls checked: %llu, %.1f million per second\n",
                static_cast<unsigned long long>(polls), static_cast<unsigned long long>(calls),
                static_cast<double>(calls) * perSecond / 1e6);
    return 0;
}
