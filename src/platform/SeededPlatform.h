#pragma once
#include <cstdint>

#include "platform/ForwardingPlatform.h"
#include "platform/Random.h"

namespace tarven {

// Hands the game its random numbers itself, from the shared generator and a seed, rather
// than the machine's: so that a recording, a replay or two machines over a network need
// only the seed. A game has one, on top of every other wrapper, so that the game's
// randomUnit reaches it first and its numbers come from it alone; the wrappers below that
// know the seed (a recorder writes it down, a host sends it) draw none.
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
    // Where the generator stands, to be taken up again by a program resumed there.
    const Random& random() const { return random_; }
    void setRandom(const Random& random) { random_ = random; }

private:
    std::uint64_t seed_;
    Random random_;
};

}  // namespace tarven
