#include "web/TouchControls.h"

#include <algorithm>

#include "input/Bindings.h"
#include "menu/MenuOverlay.h"
#include "platform/PadButtons.h"

namespace tarven {

namespace {

bool hasButtons(Side side, TouchSides sides) { return side == Side::Yellow ? sides.yellow : sides.green; }

}  // namespace

std::vector<TouchControl> touchControls(const ProgramPhase& phase, TouchSides sides) {
    const Phase keys = phase.phase == Phase::Flight ? Phase::Aiming : phase.phase;
    // The banner's "go on" belongs to neither side: each side that has buttons has it.
    const bool turns = keys == Phase::Placement || keys == Phase::Aiming;
    // The default keys, which the game reads, whatever a player's own keys are. In the
    // order of the actions, as the overlay lists them.
    std::vector<Binding> bindings = defaultBindings().all();
    std::stable_sort(bindings.begin(), bindings.end(),
                     [](const Binding& a, const Binding& b) { return a.command.action < b.command.action; });
    std::vector<TouchControl> out;
    for (Side side : kSides) {
        if (!hasButtons(side, sides)) continue;
        for (const Binding& b : bindings) {
            // Quitting is the game's own question, not a button's.
            if (b.phase != keys || isPadKey(b.key) || b.command.action == Action::Quit) continue;
            const std::string id(actionSettingName(b.command.action));
            if (b.command.side ? *b.command.side != side : false) continue;
            const bool waiting = turns && phase.side && *phase.side != side;
            out.push_back({side, id, b.key, actionName(b.command.action), waiting});
        }
    }
    return out;
}

std::string touchControlsText(const std::vector<TouchControl>& controls) {
    std::string text;
    for (const TouchControl& c : controls) {
        if (c.key.size() != 1) continue;  // every default key is one character
        text += c.side == Side::Yellow ? "yellow " : "green ";
        text += c.action + " " + std::to_string(static_cast<unsigned char>(c.key[0])) + " " + (c.waiting ? "1 " : "0 ") +
                c.name + "\n";
    }
    return text;
}

}  // namespace tarven
