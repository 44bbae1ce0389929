#pragma once
#include <optional>

#include "model/Phase.h"

namespace tarven {

// Shown the program's state and phase once, as soon as the state holds its starting
// values, and nullptr for both when the program ends, however it ends. The two records
// stay where they are in between and change as the program runs: a watcher reads them
// whenever it likes (at a key poll, say) and never writes them.
using PhaseWatcher = void (*)(const GameState* state, const ProgramPhase* phase, void* context);

// Sets the watcher, or clears it with nullptr, for programs started afterwards on this
// thread. One per thread, as the game-state watcher.
void setPhaseWatcher(PhaseWatcher watcher, void* context);

// runProgram's phase: shown to the watcher for the lifetime of this object.
class StatedPhase {
public:
    explicit StatedPhase(const GameState& state);
    ~StatedPhase();
    StatedPhase(const StatedPhase&) = delete;
    StatedPhase& operator=(const StatedPhase&) = delete;

    void enter(Phase phase, std::optional<Side> side = std::nullopt) { phase_ = {phase, side, phase_.entered + 1}; }

private:
    ProgramPhase phase_;
    PhaseWatcher watcher_;
    void* context_;
};

}  // namespace tarven
