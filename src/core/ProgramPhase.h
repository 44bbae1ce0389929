#pragma once
#include <optional>

#include "core/GameState.h"

namespace tarven {

// What the program is doing, stated by runProgram for those who watch it from outside (a
// computer player, tools). The game's routines never read it.
enum class Stage { Shop, Placement, Aiming, Flight, Banner };

struct ProgramPhase {
    Stage stage = Stage::Shop;
    // The side placing, aiming or whose shell flies; on the banner, the winner. None in
    // the shop, where both sides act at once.
    std::optional<Side> side;
    // Counts the phases entered since the program started, so that a watcher that looked
    // away can tell a new phase from the same one, such as a side's next aiming turn.
    unsigned long entered = 0;
    bool operator==(const ProgramPhase&) const = default;
};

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

    void enter(Stage stage, std::optional<Side> side = std::nullopt) { phase_ = {stage, side, phase_.entered + 1}; }

private:
    ProgramPhase phase_;
    PhaseWatcher watcher_;
    void* context_;
};

}  // namespace tarven
