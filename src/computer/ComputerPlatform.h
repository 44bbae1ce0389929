#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "computer/ComputerPlayer.h"
#include "platform/ForwardingPlatform.h"

namespace tarven {

struct ComputerSeat {
    Side side;
    Strength strength;
};

// A machine round a machine in which the computer plays one side, or both: at every key
// poll the machine inside is polled as ever (the pass, the frame, a person's key), a key
// of a computer's side that a person pressed is dropped, and otherwise a computer player
// may hand the game one of its side's keys. A person's other keys (the other side's,
// Escape, Space) go through untouched and take the poll first.
//
// It watches the program through the core's phase watcher, so only one may exist per
// thread at a time, and it must exist before the program starts.
class ComputerPlatform : public ForwardingPlatform {
public:
    ComputerPlatform(Platform& inner, const std::vector<ComputerSeat>& seats, std::uint64_t seed,
                     Pace pace = Pace::human());
    ~ComputerPlatform() override;
    ComputerPlatform(const ComputerPlatform&) = delete;
    ComputerPlatform& operator=(const ComputerPlatform&) = delete;

    std::string pollKey() override;

    // The computer's player of `side`, or nullptr when a person plays it.
    const ComputerPlayer* player(Side side) const;
    // What the running program states it is doing; nullptr while no program runs.
    const ProgramPhase* phase() const { return phase_; }

private:
    static void watch(const GameState* state, const ProgramPhase* phase, void* self);
    bool isComputersKey(const std::string& key) const;

    std::vector<ComputerPlayer> players_;
    const GameState* state_ = nullptr;
    const ProgramPhase* phase_ = nullptr;
    std::uint64_t polls_ = 0;
};

}  // namespace tarven
