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

// The bindings the game reads: the one key table, the same on every machine. What travels
// (a recording, the network's stream, the computer's keys) is in these keys.
const Bindings& defaultBindings();

// The keys of this machine's players: the settings' rebindings are made here, before the
// game starts, and the keys shown to the player (the overlay, the notices) are read here.
// The game never reads them: the machine turns each key read into gameKey's.
Bindings& playerBindings();

// What the game sees of `key`, pressed by a player whose keys are `player`, in `phase`:
// the default key of the job it is bound to there, or none ("") when it is bound to
// nothing there. A key that is its job's default already stays as it is (its case, a
// pad's button).
std::string gameKey(const Bindings& player, Phase phase, const std::string& key);

// Which sides a default key is bound to in some phase, and whether it is bound to neither side
// (Escape in the shop, Space on the banner): what a machine that plays one side may pass
// on of its own player's keys.
struct KeyOwners {
    bool yellow = false;
    bool green = false;
    bool neither = false;
};
KeyOwners ownersOf(const std::string& key);

// The default keyboard key that gives `side`'s `action` in `phase`: the computer presses
// what travels.
std::optional<std::string> keyFor(Phase phase, Side side, Action action);
// An action's name in the settings ("up10"), which the page's touch buttons carry too.
std::string_view actionSettingName(Action action);

// What the default key `key` asks for in `phase`.
inline std::optional<Command> commandFor(Phase phase, const std::string& key) {
    if (key.empty()) return std::nullopt;
    return defaultBindings().find(phase, key);
}

}  // namespace tarven
