#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "model/ProgramListener.h"
#include "model/GameState.h"
#include "platform/Screen.h"

namespace tarven {

// One number for where a game stands: every value of its state, every pixel and every
// palette entry. Two runs that agree on it ended the same game on the same screen.
std::uint64_t gameDigest(const GameState& state, const Screen& screen);
// The same of the state alone, for machines that have no screen at hand.
std::uint64_t stateDigest(const GameState& state);
std::string digestText(std::uint64_t digest);  // 16 hex digits

// Keeps the game's state as it stood when the program ended, however it ended: a listener
// of the program it is to keep.
class FinalGameState : public ProgramListener {
public:
    FinalGameState() = default;
    FinalGameState(const FinalGameState&) = delete;
    FinalGameState& operator=(const FinalGameState&) = delete;

    // Nothing until a program has ended; while one runs, the state as it stands.
    std::optional<GameState> state() const;

    void started(const GameState& state) override { live_ = &state; }
    void ended() override;

private:
    const GameState* live_ = nullptr;
    std::optional<GameState> final_;
};

}  // namespace tarven
