#pragma once
#include <string>
#include <vector>

#include "model/Commands.h"
#include "model/Phase.h"

namespace tarven {

// Which sides a touch screen has buttons for: the people's, not the computer's, and in an
// online room the page's own seat's alone.
struct TouchSides {
    bool yellow = false;
    bool green = false;
};

// One button of a side's controls: what it does, the key it sends (the job's default key,
// so that it means what the keyboard's does whatever was rebound), and its name, as F1's
// overlay names the action. `waiting`: the other side places or aims now.
struct TouchControl {
    Side side;
    std::string action;  // up down buy left right drop fire centre up10 down10 continue
    std::string key;     // as pollKey gives it
    std::string name;
    bool waiting = false;
};

// The buttons for the phase on screen, Yellow's first, each side's in the order of the
// actions; the shell's flight shows the aim's. The shop's quit (Escape) has none: it
// ends the game, which the menu does.
std::vector<TouchControl> touchControls(const ProgramPhase& phase, TouchSides sides);

// The same for the page's script, a button a line: "yellow up 119 0 up" (the side, the
// action, the key's character code, 1 when waiting, the name).
std::string touchControlsText(const std::vector<TouchControl>& controls);

}  // namespace tarven
