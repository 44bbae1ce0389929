#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Commands.h"
#include "model/Phase.h"

namespace tarven {

// What a polled key asks for, phase by phase: each phase reads commands, not characters,
// through a table of bindings, so that a key, a pad button or a rebinding from the
// settings all mean the same to the game.
struct Binding {
    Phase phase;
    Command command;
    std::string key;  // as pollKey gives it; a letter matches in either case
};

class Bindings {
public:
    // Today's keys, the pads' buttons beside them.
    static Bindings defaults();

    std::optional<Command> find(Phase phase, const std::string& key) const;

    // Gives the command `key` in place of its keyboard key (its pad buttons stay). Refused,
    // with the reason, when the key already has another job in the phase or is no key.
    std::optional<std::string> rebind(Phase phase, Command command, const std::string& key);
    // The same by the names a settings file uses: "shop.yellow.up", "battle.green.fire",
    // "shop.quit"; a key is one character or "space", "escape", "enter", "tab".
    std::optional<std::string> rebind(std::string_view name, std::string_view key);

    const std::vector<Binding>& all() const { return bindings_; }

private:
    std::vector<Binding> bindings_;
};

// The bindings the game reads. The program's entry hands over nothing but the machine, so
// a rebinding is made here, before the game starts; until then they are the defaults.
Bindings& activeBindings();

// Which sides a key is bound to in some phase, and whether it is bound to neither side
// (Escape in the shop, Space on the banner): what a machine that plays one side may pass
// on of its own player's keys.
struct KeyOwners {
    bool yellow = false;
    bool green = false;
    bool neither = false;
};
KeyOwners ownersOf(const std::string& key);

// The keyboard key that gives `side`'s `action` in `phase`, through the active bindings
// (so a rebinding from the settings holds for the computer too).
std::optional<std::string> keyFor(Phase phase, Side side, Action action);

// What `key` asks for in `phase`, through the active bindings.
inline std::optional<Command> commandFor(Phase phase, const std::string& key) {
    if (key.empty()) return std::nullopt;
    return activeBindings().find(phase, key);
}

}  // namespace tarven
