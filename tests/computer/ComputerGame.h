#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Invariants.h"
#include "computer/ComputerPlayers.h"
#include "input/Bindings.h"

namespace tarven::test {

// A side played by random presses of its own keys, one every few polls: what the game
// would get from a person who knows the keys but not the game.
struct ScriptedSide {
    Side side;
    int everyPolls = 6;
};

struct DeliveredKey {
    std::uint64_t poll;
    double at;  // seconds on the machine's clock
    std::string key;
    ProgramPhase phase;
};

struct PhaseStart {
    ProgramPhase phase;
    std::uint64_t poll;
    double at;
};

struct GameSetup {
    std::vector<ComputerSide> computer;
    std::optional<ScriptedSide> scripted;
    Pace pace = Pace::instant();
    std::uint64_t seed = 1;
    std::uint64_t maxPolls = 400000;
    // A person pressing the computer's keys too: at every odd poll, a key of one of these
    // sides in the phase at hand, which the computer is to drop.
    std::vector<Side> meddling;
    // A person's keys, each pressed at its poll.
    std::vector<std::pair<std::uint64_t, std::string>> presses;
};

struct GameRecord {
    bool banner = false;
    std::optional<Side> winner;
    std::vector<DeliveredKey> keys;  // every key the game was given
    std::vector<PhaseStart> phases;
    GameState finalState{};
    std::uint64_t polls = 0;
};

// One whole program on the soak's checked machine (it throws fuzz::InvariantBroken at a
// broken rule), the computer on top of it, to the banner (then Space) or to maxPolls.
GameRecord playGame(const GameSetup& setup);

// Every keyboard key of `side` in `phase`, or in every phase.
std::vector<std::string> keysOf(Side side, std::optional<Phase> phase = std::nullopt);

}  // namespace tarven::test
