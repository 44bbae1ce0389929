#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/GameState.h"

namespace tarven {

// What a polled key asks for, phase by phase: each phase reads commands, not characters,
// through a table of bindings, so that a key, a pad button or a rebinding from the
// settings all mean the same to the game.
enum class Phase { Shop, Placement, Battle, Banner };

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

// What `key` asks for in `phase`, through the active bindings.
inline std::optional<Command> commandFor(Phase phase, const std::string& key) {
    if (key.empty()) return std::nullopt;
    return activeBindings().find(phase, key);
}

}  // namespace tarven
