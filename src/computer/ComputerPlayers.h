#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "computer/ComputerPlayer.h"
#include "core/ProgramObserver.h"

namespace tarven {

// A side the computer plays, and how well.
struct ComputerSide {
    Side side;
    Strength strength;
};
// Each side the choice gives the computer, at its strength.
std::vector<ComputerSide> computerSidesFor(const ComputerChoice& choice);

// The computer playing one side, or both, as a stage of a game's session: at every key
// poll it is given the key the machine read (a person's, or none); a key of a computer's
// side that a person pressed is dropped, and otherwise a computer player may hand the game
// one of its side's keys. A person's other keys (the other side's, Escape, Space) go
// through untouched and take the poll first. Against a person the computer never starts
// the battle: on OK it waits for the person's buy.
//
// It sees the state and the phase as one of the program's listeners: it plays only in a
// program whose observer it was added to before the program started.
class ComputerPlayers final : public ProgramListener {
public:
    ComputerPlayers(const std::vector<ComputerSide>& sides, std::uint64_t seed, Pace pace = Pace::human());
    ComputerPlayers(const ComputerPlayers&) = delete;
    ComputerPlayers& operator=(const ComputerPlayers&) = delete;

    // The key of this poll, from the one a person pressed ("" for none).
    std::string take(std::string person);

    // The computer's player of `side`, or nullptr when a person plays it.
    const ComputerPlayer* player(Side side) const;
    // What the running program states it is doing; nullptr while no program runs.
    const ProgramPhase* phase() const { return phase_ ? &*phase_ : nullptr; }

    void started(const GameState& state) override;
    void entered(const ProgramPhase& phase) override { phase_ = phase; }
    void ended() override;

private:
    bool isComputersKey(const std::string& key) const;

    std::vector<ComputerPlayer> players_;
    const GameState* state_ = nullptr;
    std::optional<ProgramPhase> phase_;
    std::uint64_t polls_ = 0;
};

}  // namespace tarven
