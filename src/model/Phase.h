#pragma once
#include <array>
#include <optional>

#include "model/GameState.h"

namespace tarven {

// What the program is doing. The key bindings are kept by phase (the aim's keys under
// Aiming; the shell's flight reads no keys), and the program tells its phase to whoever
// listens to it (a computer player, tools).
enum class Phase { Shop, Placement, Aiming, Flight, Banner };
constexpr std::array<Phase, 5> kPhases = {Phase::Shop, Phase::Placement, Phase::Aiming, Phase::Flight,
                                          Phase::Banner};

struct ProgramPhase {
    Phase phase = Phase::Shop;
    // The side placing, aiming or whose shell flies; on the banner, the winner. None in
    // the shop, where both sides act at once.
    std::optional<Side> side;
    // Counts the phases entered since the program started, so that a listener that looked
    // away can tell a new phase from the same one, such as a side's next aiming turn.
    unsigned long entered = 0;
    bool operator==(const ProgramPhase&) const = default;
};

}  // namespace tarven
