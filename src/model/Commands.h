#pragma once
#include <optional>

#include "model/GameState.h"

namespace tarven {

// What a polled key asks of the game. The game's loops read commands, not characters, so
// that a key, a pad button or a rebinding all mean the same to them.
enum class Action {
    Up, Down, Left, Right,   // the shop's cursor, the unit being placed, the aim by 1
    Buy, Drop, Fire,         // the phase's yes
    Centre, Up10, Down10,    // the aim
    Quit,                    // the shop: end the program
    Continue,                // the game-over banner: end the program
};

// A side's action; Quit and Continue belong to neither side.
struct Command {
    std::optional<Side> side;
    Action action;
    bool operator==(const Command&) const = default;
};

}  // namespace tarven
