#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "model/Commands.h"
#include "model/Phase.h"
#include "platform/PadButtons.h"
#include "platform/PcKeys.h"

namespace tarven {

// Whether a polled key is the command key `command`: a letter counts in either case,
// anything else only as itself. Keys without a character (two characters) never match.
inline bool isKey(const std::string& key, char command) {
    if (key.size() != 1) return false;
    const char typed = key[0];
    if (typed == command) return true;
    if (command >= 'a' && command <= 'z') return typed == command - 'a' + 'A';
    if (command >= 'A' && command <= 'Z') return typed == command - 'A' + 'a';
    return false;
}

constexpr char kEscape = kEscapeCharacter;
constexpr char kSpace = ' ';
// Escape as pollKey gives it: the shop's quit, and the key that ends a replay.
inline std::string escapeKey() { return std::string(1, kEscape); }

// Every key the game knows before a rebinding: Yellow's letters, Green's digits, and
// Escape and Space, which belong to neither side.
struct DefaultKey {
    Phase phase;
    Command command;
    char key;
};
extern const std::array<DefaultKey, 30> kDefaultKeys;

// The phases that read keys, by the names a settings file gives them. The shell's flight
// reads none; the aim's keys are the battle's.
struct KeyPhase {
    Phase phase;
    std::string_view name;
};
constexpr std::array<KeyPhase, 4> kKeyPhases{{
    {Phase::Shop, "shop"}, {Phase::Placement, "placement"}, {Phase::Aiming, "battle"}, {Phase::Banner, "banner"}}};
std::optional<Phase> keyPhaseNamed(std::string_view name);

// Each side's gamepad sits in its own slot: Yellow's is the first.
constexpr PadSlot padSlotOf(Side side) { return side == Side::Yellow ? PadSlot::First : PadSlot::Second; }
inline std::string padKey(Side side, PadButton button) { return padKey(padSlotOf(side), button); }

}  // namespace tarven
