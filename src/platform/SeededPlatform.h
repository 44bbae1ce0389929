#pragma once
#include <cstdint>

#include "platform/ForwardingPlatform.h"
#include "platform/Random.h"

namespace tarven {

// A wrapper that hands the game its random numbers itself, from the shared generator and a
// seed it knows (one it writes down, or one it was given), rather than the machine's: so
// that a recording, a replay or two machines over a network need only the seed.
class SeededPlatform : public ForwardingPlatform {
public:
    SeededPlatform(Platform& inner, std::uint64_t seed) : ForwardingPlatform(inner), seed_(seed) {}
    SeededPlatform(ForwardingPlatform& inner, std::uint64_t seed) : ForwardingPlatform(inner), seed_(seed) {}

    void seedRandom() override {
        ForwardingPlatform::seedRandom();
        random_.seed(seed_);
    }
    float randomUnit() override { return random_.unit(); }

    std::uint64_t seed() const { return seed_; }

private:
    std::uint64_t seed_;
    Random random_;
};

}  // namespace tarven
