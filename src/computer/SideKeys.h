#pragma once
#include <optional>
#include <string>

#include "core/GameState.h"
#include "core/ProgramPhase.h"
#include "input/Bindings.h"

namespace tarven {

// The bindings' phase in which the program reads keys at a stage.
Phase bindingPhaseOf(Stage stage);

// The keyboard key that gives `side`'s `action` in `phase`, through the active bindings
// (so a rebinding from the settings holds for the computer too).
std::optional<std::string> keyFor(Phase phase, Side side, Action action);

// Whether `key` is one of `side`'s keys in `phase`.
bool isSideKey(Phase phase, const std::string& key, Side side);

}  // namespace tarven
