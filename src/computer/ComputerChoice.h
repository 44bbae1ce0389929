#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/GameState.h"

namespace tarven {

// The computer's strengths, 1 to 5, each with a name for the menu; easy, normal and hard
// are 1, 3 and 5, as they were when there were three.
enum class Strength { Easy = 1, Casual, Normal, Tough, Hard };
constexpr int kStrengthCount = 5;
constexpr int levelOf(Strength strength) { return static_cast<int>(strength); }
// The strength of level 1 to 5; none for another number.
std::optional<Strength> strengthOfLevel(long long level);

// Which sides the computer plays: none (two people), one, or both (a game that plays
// itself).
enum class ComputerSides { None, Yellow, Green, Both };

struct ComputerChoice {
    ComputerSides sides = ComputerSides::None;
    Strength strength = Strength::Normal;
    bool operator==(const ComputerChoice&) const = default;
};

// The names the command line, the settings file and the page use: a level "1" to "5" or
// its name, "easy", "casual", "normal", "tough", "hard"; "none", "yellow", "green", "both".
std::optional<Strength> strengthNamed(std::string_view name);
// The strength's name, "normal"; its level and name, "3 normal", where a person reads it.
std::string levelAndName(Strength strength);
std::string_view nameOf(Strength strength);
std::optional<ComputerSides> computerSidesNamed(std::string_view name);
std::string_view nameOf(ComputerSides sides);

std::vector<Side> sidesOf(ComputerSides sides);

}  // namespace tarven
