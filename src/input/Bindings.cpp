/*
 * Translates keys into commands, phase by phase, through lists of bindings. Two lists start out
 * equal: the default one, which stays constant, and the player's, which rebind may change. gameKey
 * links them by looking up a pressed key in the player's list and answering with the default key
 * for the same command, so a rebinding stays local while the keys passed on remain the default
 * ones. ownersOf and keyFor ask the default list only.
 */
#include "input/Bindings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "input/KeyTable.h"

namespace tarven {

namespace {

std::string typed(char c) { return std::string(1, c); }

// Whether two keys are the same key to the game: a letter in either case.
bool sameKey(const std::string& a, const std::string& b) { return a.size() == 1 ? isKey(b, a[0]) : a == b; }

// Read in both directions, by actionNamed and actionSettingName. The size is written out, so a new
// action needs it raised as well; a size larger than the list would leave entries with an empty
// name, which an empty text would then match.
constexpr std::array<std::pair<Action, std::string_view>, 12> kActionNames{{
    {Action::Up, "up"}, {Action::Down, "down"}, {Action::Left, "left"}, {Action::Right, "right"},
    {Action::Buy, "buy"}, {Action::Drop, "drop"}, {Action::Fire, "fire"}, {Action::Centre, "centre"},
    {Action::Up10, "up10"}, {Action::Down10, "down10"}, {Action::Quit, "quit"}, {Action::Continue, "continue"}}};

std::optional<Action> actionNamed(std::string_view name) {
    for (const auto& [value, text] : kActionNames) {
        if (text == name) return value;
    }
    return std::nullopt;
}

}  // namespace

std::string_view actionSettingName(Action action) {
    for (const auto& [value, text] : kActionNames) {
        if (value == action) return text;
    }
    return {};
}

namespace {

// A single character is accepted from '!' to '~'. Space and the control keys have to be spelled
// out, and a byte of a longer encoded character is refused, whether char is signed or not.
std::optional<std::string> keyNamed(std::string_view text) {
    if (text == "space") return typed(kSpace);
    if (text == "escape") return typed(kEscape);
    if (text == "enter") return typed('\r');
    if (text == "tab") return typed('\t');
    if (text.size() == 1 && text[0] > ' ' && text[0] < 0x7F) return std::string(text);
    return std::nullopt;
}

// A button means the same for both sides and in every phase: the D-pad moves, South is
// the phase's yes (the banner's too), West centres the aim, the shoulders aim by 10. Start
// is the machine's: it opens the keys and the menu. (The stick and Back, held, come to the
// game as these and as Escape.)
void addPadButtons(std::vector<Binding>& out, Side side) {
    auto add = [&](Phase phase, Action action, PadButton button) {
        out.push_back({phase, {side, action}, padKey(side, button)});
    };
    for (Phase phase : {Phase::Shop, Phase::Placement, Phase::Aiming}) {
        add(phase, Action::Up, PadButton::Up);
        add(phase, Action::Down, PadButton::Down);
    }
    add(Phase::Shop, Action::Buy, PadButton::South);
    add(Phase::Placement, Action::Left, PadButton::Left);
    add(Phase::Placement, Action::Right, PadButton::Right);
    add(Phase::Placement, Action::Drop, PadButton::South);
    add(Phase::Aiming, Action::Fire, PadButton::South);
    add(Phase::Aiming, Action::Centre, PadButton::West);
    add(Phase::Aiming, Action::Up10, PadButton::RightShoulder);
    add(Phase::Aiming, Action::Down10, PadButton::LeftShoulder);
    // The banner's command belongs to neither side, so each side's pad gets its own binding to the
    // same command.
    out.push_back({Phase::Banner, {std::nullopt, Action::Continue}, padKey(side, PadButton::South)});
}

}  // namespace

Bindings Bindings::defaults() {
    Bindings b;
    // Keyboard keys go in before the pad buttons, and find takes the first match, so the order of
    // the list matters if two entries ever share a key in one phase.
    for (const DefaultKey& key : kDefaultKeys) b.bindings_.push_back({key.phase, key.command, typed(key.key)});
    for (Side side : kSides) addPadButtons(b.bindings_, side);
    return b;
}

std::optional<Command> Bindings::find(Phase phase, const std::string& key) const {
    for (const Binding& binding : bindings_) {
        if (binding.phase == phase && sameKey(binding.key, key)) return binding.command;
    }
    return std::nullopt;
}

// Here nullopt means success and a text is the reason for a refusal. All checks come before the
// first change, so a refused rebinding leaves the list as it was.
std::optional<std::string> Bindings::rebind(Phase phase, Command command, const std::string& key) {
    if (key.empty() || isPadKey(key)) return "not a key of the keyboard";
    const bool known = std::any_of(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
        return b.phase == phase && b.command == command;
    });
    if (!known) return "no such action in that phase";
    // A key in use is never taken from its command, so swapping two keys needs a free third one on
    // the way. Asking for a key the command already has succeeds and changes nothing, even if the
    // command has other keys beside it.
    if (const std::optional<Command> taken = find(phase, key)) {
        if (*taken == command) return std::nullopt;  // already so
        return "that key already has another job in that phase";
    }
    // Every keyboard key of the command in this phase goes, not just one; its pad buttons are
    // kept, and the new key joins at the end of the list.
    std::erase_if(bindings_, [&](const Binding& b) { return b.phase == phase && b.command == command && !isPadKey(b.key); });
    bindings_.push_back({phase, command, key});
    return std::nullopt;
}

std::optional<std::string> Bindings::rebind(std::string_view name, std::string_view keyText) {
    // phase.side.action, or phase.action for the actions of neither side
    std::vector<std::string_view> parts;
    // The part after the last dot is stored before the loop ends, so a name without dots gives one
    // part and "shop." gives "shop" and an empty one, which names no action.
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    const std::optional<Phase> phase = parts.size() >= 2 ? keyPhaseNamed(parts.front()) : std::nullopt;
    const std::optional<Action> action = parts.size() >= 2 ? actionNamed(parts.back()) : std::nullopt;
    std::optional<Side> side;
    if (parts.size() == 3) {
        if (parts[1] == "yellow") side = Side::Yellow;
        else if (parts[1] == "green") side = Side::Green;
    }
    // Two parts, as in "shop.quit", leave the side empty on purpose; with three, the middle one
    // must name a side. Whether the phase really has such a command is left to the other rebind,
    // which looks for it among the bindings.
    const bool sideFits = parts.size() == 2 || side.has_value();
    if (!phase || !action || !sideFits || parts.size() > 3) return "no such binding";
    const std::optional<std::string> key = keyNamed(keyText);
    if (!key) return "a key is one character, or space, escape, enter or tab";
    return rebind(*phase, {side, *action}, *key);
}

// Goes through every phase without stopping at a match, because one key can serve different sides
// in different phases, and then several flags are set together.
KeyOwners ownersOf(const std::string& key) {
    KeyOwners owners;
    for (const KeyPhase& p : kKeyPhases) {
        const std::optional<Command> command = commandFor(p.phase, key);
        if (!command) continue;
        if (!command->side) {
            owners.neither = true;
        } else if (*command->side == Side::Yellow) {
            owners.yellow = true;
        } else {
            owners.green = true;
        }
    }
    return owners;
}

std::optional<std::string> keyFor(Phase phase, Side side, Action action) {
    // The wanted command carries a side, so one that belongs to neither, such as the banner's
    // Continue, is not found this way.
    const Command wanted{side, action};
    for (const Binding& binding : defaultBindings().all()) {
        // A pad button's key has no character; the keyboard's keys are the ones to type.
        const bool typedKey = binding.key.size() == 1;
        if (typedKey && binding.phase == phase && binding.command == wanted) return binding.key;
    }
    return std::nullopt;
}

std::string gameKey(const Bindings& player, Phase phase, const std::string& key) {
    if (key.empty()) return {};
    const std::optional<Command> job = player.find(phase, key);
    if (!job) return {};
    // Comparing the commands, not the key texts, lets a pad button or a letter in either case
    // through unchanged. Otherwise the job's default key is sent: if a player moved a job from a
    // to b, b comes out as a, while a itself gives nothing unless it was bound to another job.
    if (defaultBindings().find(phase, key) == job) return key;
    for (const DefaultKey& d : kDefaultKeys) {
        if (d.phase == phase && d.command == *job) return typed(d.key);
    }
    return {};  // not reached: a rebinding only moves a default job to another key
}

const Bindings& defaultBindings() {
    // Built on the first call and kept until the program ends, so references to it stay valid.
    static const Bindings bindings = Bindings::defaults();
    return bindings;
}

Bindings& playerBindings() {
    // A separate copy of the defaults: rebinding here does not reach defaultBindings, and gameKey
    // depends on that difference.
    static Bindings bindings = Bindings::defaults();
    return bindings;
}

}  // namespace tarven
