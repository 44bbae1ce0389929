#pragma once
#include <cmath>
#include <cstdint>

namespace tarven {

// The computer's own chance, apart from the game's random generator, whose values it must
// not take. SplitMix64 with plain integer sums, so that a seed plays the same game with
// every compiler and standard library (the benchmark's figures, the web build).
class Dice {
public:
    explicit Dice(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; 0 when n is not positive.
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<std::uint64_t>(n)) : 0; }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
    // About normally spread, mean 0 and the given spread, rounded to a whole number.
    int wobble(double spread) {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k) sum += static_cast<double>(next() >> 11) * 0x1.0p-53 - 0.5;
        return static_cast<int>(std::lround(sum * spread * std::sqrt(3.0)));
    }

private:
    std::uint64_t state_;
};

}  // namespace tarven
