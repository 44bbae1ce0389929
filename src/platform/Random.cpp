#include "platform/Random.h"

#include <ctime>

namespace tarven {

void Random::seed(std::uint64_t value) {
    // Spread nearby seeds (consecutive seconds) far apart.
    state_ = value * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
    unit();
}

float Random::unit() {
    // PCG-XSH-RR: 64-bit state, 32-bit output; the top 24 bits fit a float exactly.
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + 1442695040888963407ull;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    const std::uint32_t bits = (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    return static_cast<float>(bits >> 8) * (1.0f / 16777216.0f);
}

std::uint64_t secondsSinceMidnight() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::uint64_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

}  // namespace tarven
