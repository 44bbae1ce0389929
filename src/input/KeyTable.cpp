/*
 * Holds the keyboard's default keys as one table of phase, command and character, from which the
 * default bindings are built, and finds a phase by the name a settings file uses for it.
 */
#include "input/KeyTable.h"

namespace tarven {

namespace {
// Left without a value on purpose: an empty side marks a command that belongs to neither player.
constexpr std::optional<Side> kNeither;
constexpr std::optional<Side> kYellow = Side::Yellow;
constexpr std::optional<Side> kGreen = Side::Green;
}  // namespace

// A character may serve in several phases, but stands only once within each: 'a' buys in the shop,
// moves left in placement and centres the aim in battle. Keep it so, because a lookup stops at the
// first match. The size is part of the declaration in the header: an entry too many does not
// compile, and one too few leaves a zeroed entry at the end.
const std::array<DefaultKey, 30> kDefaultKeys{{
    // The shop: the cursor and the buy.
    {Phase::Shop, {kYellow, Action::Up}, 'w'},
    {Phase::Shop, {kYellow, Action::Down}, 'x'},
    {Phase::Shop, {kYellow, Action::Buy}, 'a'},
    {Phase::Shop, {kGreen, Action::Up}, '8'},
    {Phase::Shop, {kGreen, Action::Down}, '2'},
    {Phase::Shop, {kGreen, Action::Buy}, '4'},
    {Phase::Shop, {kNeither, Action::Quit}, kEscape},
    // Placement: the unit moves by one and is dropped.
    {Phase::Placement, {kYellow, Action::Left}, 'a'},
    {Phase::Placement, {kYellow, Action::Up}, 'w'},
    {Phase::Placement, {kYellow, Action::Right}, 'd'},
    {Phase::Placement, {kYellow, Action::Down}, 'x'},
    {Phase::Placement, {kYellow, Action::Drop}, 's'},
    {Phase::Placement, {kGreen, Action::Left}, '4'},
    {Phase::Placement, {kGreen, Action::Up}, '8'},
    {Phase::Placement, {kGreen, Action::Right}, '6'},
    {Phase::Placement, {kGreen, Action::Down}, '2'},
    {Phase::Placement, {kGreen, Action::Drop}, '5'},
    // The battle: the aim by 1 and by 10, centred, and the shot.
    {Phase::Aiming, {kYellow, Action::Centre}, 'a'},
    {Phase::Aiming, {kYellow, Action::Up}, 'w'},
    {Phase::Aiming, {kYellow, Action::Down}, 'x'},
    {Phase::Aiming, {kYellow, Action::Up10}, 'q'},
    {Phase::Aiming, {kYellow, Action::Down10}, 'z'},
    {Phase::Aiming, {kYellow, Action::Fire}, 'd'},
    {Phase::Aiming, {kGreen, Action::Centre}, '6'},
    {Phase::Aiming, {kGreen, Action::Up}, '8'},
    {Phase::Aiming, {kGreen, Action::Down}, '2'},
    {Phase::Aiming, {kGreen, Action::Up10}, '9'},
    {Phase::Aiming, {kGreen, Action::Down10}, '3'},
    {Phase::Aiming, {kGreen, Action::Fire}, '4'},
    // The game-over banner.
    {Phase::Banner, {kNeither, Action::Continue}, kSpace},
}};

// The spelling must match exactly. "battle" gives the aiming phase; "aiming" and "flight" name
// nothing.
std::optional<Phase> keyPhaseNamed(std::string_view name) {
    for (const KeyPhase& p : kKeyPhases) {
        if (p.name == name) return p.phase;
    }
    return std::nullopt;
}

}  // namespace tarven
