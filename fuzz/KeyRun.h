#pragma once
#include <cstddef>
#include <cstdint>

#include "model/GameState.h"
#include "headless/HeadlessMachine.h"

namespace tarven::fuzz {

struct KeyRunResult {
    RunEnd end = RunEnd::ScriptExhausted;
    bool bannerShown = false;
    std::uint64_t polls = 0;
    std::uint64_t calls = 0;
    std::uint64_t shots = 0;
    GameState finalState{};
};

// Runs one whole program on the checked headless machine, its keys taken from `data` by a
// KeyDriver, until the program ends or the input is used up. Throws InvariantBroken at the
// first value out of its range.
KeyRunResult runKeyStream(const std::uint8_t* data, std::size_t size, std::uint64_t seed = 1);

}  // namespace tarven::fuzz
