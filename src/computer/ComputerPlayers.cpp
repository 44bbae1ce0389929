/*
 * Puts the computer's players between the machine's key polls and the game. The listener calls
 * keep a pointer to the running state and a copy of the current phase, and each poll passes
 * through take(), which shows both to the players and picks one key for the game. Without a
 * running program, a person's key passes unchanged.
 */
#include "computer/ComputerPlayers.h"

#include "input/Bindings.h"

namespace tarven {

std::vector<ComputerSide> computerSidesFor(const ComputerChoice& choice) {
    std::vector<ComputerSide> sides;
    for (const Side side : sidesOf(choice.sides)) sides.push_back({side, choice.strength});
    return sides;
}

ComputerPlayers::ComputerPlayers(const std::vector<ComputerSide>& sides, std::uint64_t seed, Pace pace) {
    // Doubling keeps neighbouring seeds apart too: seed 7 gives 14 and 15, seed 8 gives 16 and 17.
    for (const ComputerSide& played : sides) {
        // Each hand its own chance, so that one side's choices do not shift the other's.
        players_.emplace_back(played.side, played.strength, pace, seed * 2 + static_cast<std::uint64_t>(played.side));
    }
    // A person plays the other side, unless said otherwise.
    if (players_.size() == 1) players_.front().setStartsBattle(false);
}

// Keeps only the address, so `state` must stay alive until ended().
void ComputerPlayers::started(const GameState& state) {
    state_ = &state;
    phase_ = ProgramPhase{};
}

void ComputerPlayers::ended() {
    state_ = nullptr;
    phase_.reset();
}

const ComputerPlayer* ComputerPlayers::player(Side side) const {
    for (const ComputerPlayer& p : players_) {
        if (p.side() == side) return &p;
    }
    return nullptr;
}

bool ComputerPlayers::isComputersKey(const std::string& key) const {
    const std::optional<Command> command = commandFor(phase_->phase, key);
    if (!command || !command->side) return false;
    return player(*command->side) != nullptr;
}

std::string ComputerPlayers::take(std::string person) {
    ++polls_;
    if (!state_ || !phase_) return person;
    for (ComputerPlayer& p : players_) p.look(polls_, *state_, *phase_);
    if (!person.empty() && !isComputersKey(person)) return person;
    // The first player with a key takes the poll; a later one is not asked until the next.
    for (ComputerPlayer& p : players_) {
        if (std::optional<std::string> key = p.keyAt(polls_, *state_, *phase_)) return *key;
    }
    return {};
}

}  // namespace tarven
