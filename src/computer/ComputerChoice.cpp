#include "computer/ComputerChoice.h"

#include <array>
#include <utility>

namespace tarven {

namespace {

constexpr std::array<std::pair<Strength, std::string_view>, kStrengthCount> kStrengthNames{
    {{Strength::Easy, "easy"},
     {Strength::Casual, "casual"},
     {Strength::Normal, "normal"},
     {Strength::Tough, "tough"},
     {Strength::Hard, "hard"}}};
constexpr std::array<std::pair<ComputerSides, std::string_view>, 4> kSidesNames{{{ComputerSides::None, "none"},
                                                                                  {ComputerSides::Yellow, "yellow"},
                                                                                  {ComputerSides::Green, "green"},
                                                                                  {ComputerSides::Both, "both"}}};

template <typename T, std::size_t N>
std::optional<T> valueNamed(const std::array<std::pair<T, std::string_view>, N>& names, std::string_view name) {
    // The match is exact, case included: "hard" gives Hard, while "Hard" or an empty name gives
    // nothing.
    for (const auto& [value, text] : names) {
        if (text == name) return value;
    }
    return std::nullopt;
}

template <typename T, std::size_t N>
std::string_view nameIn(const std::array<std::pair<T, std::string_view>, N>& names, T value) {
    for (const auto& [v, text] : names) {
        if (v == value) return text;
    }
    // A value without a table entry gives an empty name rather than an error.
    return {};
}

}  // namespace

std::optional<Strength> strengthOfLevel(long long level) {
    if (level < 1 || level > kStrengthCount) return std::nullopt;
    return static_cast<Strength>(level);
}

std::optional<Strength> strengthNamed(std::string_view name) {
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return strengthOfLevel(name[0] - '0');
    return valueNamed(kStrengthNames, name);
}

std::string levelAndName(Strength strength) {
    return std::to_string(levelOf(strength)) + " " + std::string(nameOf(strength));
}
std::string_view nameOf(Strength strength) { return nameIn(kStrengthNames, strength); }
std::optional<ComputerSides> computerSidesNamed(std::string_view name) { return valueNamed(kSidesNames, name); }
std::string_view nameOf(ComputerSides sides) { return nameIn(kSidesNames, sides); }

// For Both, Yellow comes before Green, and seatsFor seats the players in that order.
std::vector<Side> sidesOf(ComputerSides sides) {
    switch (sides) {
        case ComputerSides::None: return {};
        case ComputerSides::Yellow: return {Side::Yellow};
        case ComputerSides::Green: return {Side::Green};
        case ComputerSides::Both: return {Side::Yellow, Side::Green};
    }
    return {};
}

}  // namespace tarven
