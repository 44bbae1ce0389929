#include "input/Bindings.h"

#include <algorithm>
#include <array>
#include <utility>

#include "battle/BattleProfile.h"
#include "core/Keys.h"
#include "input/PadKeys.h"
#include "placement/Placement.h"
#include "shop/ShopBoard.h"

namespace tarven {

namespace {

std::string typed(char c) { return std::string(1, c); }
bool isPadKey(const std::string& key) {
    return key.size() == 2 && key[0] == '\0' && static_cast<unsigned char>(key[1]) >= kFirstPadCode;
}

// Whether two keys are the same key to the game: a letter in either case.
bool sameKey(const std::string& a, const std::string& b) { return a.size() == 1 ? isKey(b, a[0]) : a == b; }

constexpr std::array<std::pair<Phase, std::string_view>, 4> kPhaseNames{{
    {Phase::Shop, "shop"}, {Phase::Placement, "placement"}, {Phase::Battle, "battle"}, {Phase::Banner, "banner"}}};
constexpr std::array<std::pair<Action, std::string_view>, 12> kActionNames{{
    {Action::Up, "up"}, {Action::Down, "down"}, {Action::Left, "left"}, {Action::Right, "right"},
    {Action::Buy, "buy"}, {Action::Drop, "drop"}, {Action::Fire, "fire"}, {Action::Centre, "centre"},
    {Action::Up10, "up10"}, {Action::Down10, "down10"}, {Action::Quit, "quit"}, {Action::Continue, "continue"}}};

template <typename T, std::size_t N>
std::optional<T> named(const std::array<std::pair<T, std::string_view>, N>& names, std::string_view name) {
    for (const auto& [value, text] : names) {
        if (text == name) return value;
    }
    return std::nullopt;
}

std::optional<std::string> keyNamed(std::string_view text) {
    if (text == "space") return typed(kSpace);
    if (text == "escape") return typed(kEscape);
    if (text == "enter") return typed('\r');
    if (text == "tab") return typed('\t');
    if (text.size() == 1 && text[0] > ' ' && text[0] < 0x7F) return std::string(text);
    return std::nullopt;
}

void addSideKeys(std::vector<Binding>& out, Side side) {
    const ShopLayout& shop = shopLayout(side);
    const PlacementProfile& place = placementProfile(side);
    const BattleProfile& battle = battleProfile(side);
    auto add = [&](Phase phase, Action action, char key) { out.push_back({phase, {side, action}, typed(key)}); };
    add(Phase::Shop, Action::Up, shop.upKey);
    add(Phase::Shop, Action::Down, shop.downKey);
    add(Phase::Shop, Action::Buy, shop.buyKey);
    add(Phase::Placement, Action::Left, place.leftKey);
    add(Phase::Placement, Action::Up, place.upKey);
    add(Phase::Placement, Action::Right, place.rightKey);
    add(Phase::Placement, Action::Down, place.downKey);
    add(Phase::Placement, Action::Drop, place.dropKey);
    add(Phase::Battle, Action::Centre, battle.recentreKey);
    add(Phase::Battle, Action::Up, battle.up1Key);
    add(Phase::Battle, Action::Down, battle.down1Key);
    add(Phase::Battle, Action::Up10, battle.up10Key);
    add(Phase::Battle, Action::Down10, battle.down10Key);
    add(Phase::Battle, Action::Fire, battle.fireKey);
}

// A button means the same for both sides and in every phase: the D-pad moves, South is
// the phase's yes, West centres the aim, the shoulders aim by 10, Start goes on from the
// banner. (The stick and Back, held, come to the game as these and as Escape.)
void addPadButtons(std::vector<Binding>& out, Side side) {
    auto add = [&](Phase phase, Action action, PadButton button) {
        out.push_back({phase, {side, action}, padKey(side, button)});
    };
    for (Phase phase : {Phase::Shop, Phase::Placement, Phase::Battle}) {
        add(phase, Action::Up, PadButton::Up);
        add(phase, Action::Down, PadButton::Down);
    }
    add(Phase::Shop, Action::Buy, PadButton::South);
    add(Phase::Placement, Action::Left, PadButton::Left);
    add(Phase::Placement, Action::Right, PadButton::Right);
    add(Phase::Placement, Action::Drop, PadButton::South);
    add(Phase::Battle, Action::Fire, PadButton::South);
    add(Phase::Battle, Action::Centre, PadButton::West);
    add(Phase::Battle, Action::Up10, PadButton::RightShoulder);
    add(Phase::Battle, Action::Down10, PadButton::LeftShoulder);
    out.push_back({Phase::Banner, {std::nullopt, Action::Continue}, padKey(side, PadButton::Start)});
}

}  // namespace

Bindings Bindings::defaults() {
    Bindings b;
    for (Side side : kSides) addSideKeys(b.bindings_, side);
    b.bindings_.push_back({Phase::Shop, {std::nullopt, Action::Quit}, typed(kEscape)});
    b.bindings_.push_back({Phase::Banner, {std::nullopt, Action::Continue}, typed(kSpace)});
    for (Side side : kSides) addPadButtons(b.bindings_, side);
    return b;
}

std::optional<Command> Bindings::find(Phase phase, const std::string& key) const {
    for (const Binding& binding : bindings_) {
        if (binding.phase == phase && sameKey(binding.key, key)) return binding.command;
    }
    return std::nullopt;
}

std::optional<std::string> Bindings::rebind(Phase phase, Command command, const std::string& key) {
    if (key.empty() || isPadKey(key)) return "not a key of the keyboard";
    const bool known = std::any_of(bindings_.begin(), bindings_.end(), [&](const Binding& b) {
        return b.phase == phase && b.command == command;
    });
    if (!known) return "no such action in that phase";
    if (const std::optional<Command> taken = find(phase, key)) {
        if (*taken == command) return std::nullopt;  // already so
        return "that key already has another job in that phase";
    }
    std::erase_if(bindings_, [&](const Binding& b) { return b.phase == phase && b.command == command && !isPadKey(b.key); });
    bindings_.push_back({phase, command, key});
    return std::nullopt;
}

std::optional<std::string> Bindings::rebind(std::string_view name, std::string_view keyText) {
    // phase.side.action, or phase.action for the actions of neither side
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    const std::optional<Phase> phase = parts.size() >= 2 ? named(kPhaseNames, parts.front()) : std::nullopt;
    const std::optional<Action> action = parts.size() >= 2 ? named(kActionNames, parts.back()) : std::nullopt;
    std::optional<Side> side;
    if (parts.size() == 3) {
        if (parts[1] == "yellow") side = Side::Yellow;
        else if (parts[1] == "green") side = Side::Green;
    }
    const bool sideFits = parts.size() == 2 || side.has_value();
    if (!phase || !action || !sideFits || parts.size() > 3) return "no such binding";
    const std::optional<std::string> key = keyNamed(keyText);
    if (!key) return "a key is one character, or space, escape, enter or tab";
    return rebind(*phase, {side, *action}, *key);
}

Bindings& activeBindings() {
    static Bindings bindings = Bindings::defaults();
    return bindings;
}

}  // namespace tarven
