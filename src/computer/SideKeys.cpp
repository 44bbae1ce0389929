/*
 * Looks keys up in the active bindings in both directions, from a side's action to a key that can
 * be typed and from a key back to the side it commands.
 */
#include "computer/SideKeys.h"

namespace tarven {

Phase bindingPhaseOf(Stage stage) {
    switch (stage) {
        case Stage::Shop: return Phase::Shop;
        case Stage::Placement: return Phase::Placement;
        case Stage::Aiming:
        case Stage::Flight: return Phase::Battle;
        case Stage::Banner: return Phase::Banner;
    }
    return Phase::Shop;
}

std::optional<std::string> keyFor(Phase phase, Side side, Action action) {
    const Command wanted{side, action};
    for (const Binding& binding : activeBindings().all()) {
        // A pad button's key has no character; the keyboard's keys are the ones to type.
        const bool typed = binding.key.size() == 1;
        // The first match in the bindings' order wins, so a second key for the same command is
        // never returned.
        if (typed && binding.phase == phase && binding.command == wanted) return binding.key;
    }
    return std::nullopt;
}

bool isSideKey(Phase phase, const std::string& key, Side side) {
    const std::optional<Command> command = commandFor(phase, key);
    // A key that gives no command in this phase belongs to neither side.
    return command && command->side == side;
}

}  // namespace tarven
