#pragma once
#include <optional>
#include <string_view>
#include <vector>

#include "model/GameState.h"

namespace tarven {

enum class Strength { Easy, Normal, Hard };

// Which sides the computer plays: none (two people), one, or both (a game that plays
// itself).
enum class ComputerSides { None, Yellow, Green, Both };

struct ComputerChoice {
    ComputerSides sides = ComputerSides::None;
    Strength strength = Strength::Normal;
    bool operator==(const ComputerChoice&) const = default;
};

// The names the command line, the settings file and the page use: "easy", "normal",
// "hard"; "none", "yellow", "green", "both".
std::optional<Strength> strengthNamed(std::string_view name);
std::string_view nameOf(Strength strength);
std::optional<ComputerSides> computerSidesNamed(std::string_view name);
std::string_view nameOf(ComputerSides sides);

std::vector<Side> sidesOf(ComputerSides sides);

}  // namespace tarven
