#pragma once
#include <cstdint>

namespace tarven {

// A small, fast generator; the game only needs uniform reals in steps of 2^-24.
class Random {
public:
    void seed(std::uint64_t value);
    float unit();  // uniform on [0, 1), a multiple of 2^-24

private:
    std::uint64_t state_ = 0x853C49E6748FEA9Bull;
};

// Seconds since local midnight, the seed the game has always used.
std::uint64_t secondsSinceMidnight();

}  // namespace tarven
