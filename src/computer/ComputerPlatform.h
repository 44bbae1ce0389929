#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "computer/ComputerPlayer.h"
#include "core/ProgramObserver.h"
#include "platform/ForwardingPlatform.h"

namespace tarven {

// A side the computer plays, and how well.
struct ComputerSide {
    Side side;
    Strength strength;
};
// Each side the choice gives the computer, at its strength.
std::vector<ComputerSide> computerSidesFor(const ComputerChoice& choice);

// A machine round a machine in which the computer plays one side, or both: at every key
// poll the machine inside is polled as ever (the pass, the frame, a person's key), a key
// of a computer's side that a person pressed is dropped, and otherwise a computer player
// may hand the game one of its side's keys. A person's other keys (the other side's,
// Escape, Space) go through untouched and take the poll first. Against a person the
// computer never starts the battle: on OK it waits for the person's buy.
//
// It sees the state and the phase as one of the program's listeners: it plays only in a
// program whose observer it was added to before the program started.
class ComputerPlatform : public ForwardingPlatform, public ProgramListener {
public:
    ComputerPlatform(Platform& inner, const std::vector<ComputerSide>& sides, std::uint64_t seed,
                     Pace pace = Pace::human());
    ComputerPlatform(const ComputerPlatform&) = delete;
    ComputerPlatform& operator=(const ComputerPlatform&) = delete;

    std::string pollKey() override;
    // A side that this machine leaves to a person is played by another computer (a
    // ComputerPlatform round or inside this one): the buy on OK that starts the battle is
    // no longer left to that side.
    void otherComputerPlays(Side side);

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
