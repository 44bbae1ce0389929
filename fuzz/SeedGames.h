#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KeyRun.h"

namespace tarven::fuzz {

// A real game written as a key stream: the fuzzer's seed corpus, kept honest by checking
// that each still plays out as its comment says.
struct SeedGame {
    std::string name;
    std::vector<std::uint8_t> bytes;
    RunEnd end;
    bool banner;
    // What the final state must show; returns the first thing that is not so, or "".
    std::function<std::string(const GameState&)> expect;
};

std::vector<SeedGame> seedGames();

}  // namespace tarven::fuzz
