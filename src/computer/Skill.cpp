#include "computer/Skill.h"

#include <array>

namespace tarven {

namespace {

// Each row beats the one above it in about three games of four, as the benchmark
// tarven_computer_strength measures (docs/developing.md holds its output). Hiding is the
// strongest lever: the more spots a side weighs, the fewer aims reach its units.
constexpr std::array<Skill, kStrengthCount> kSkills{{
    {false, Placing::Spread, 12, Targeting::AnyEnemy, 1.8},
    {true, Placing::Hidden, 12, Targeting::Best, 1.6},
    {true, Placing::Hidden, 40, Targeting::Best, 1.2},
    {true, Placing::Hidden, 110, Targeting::Best, 1.1},
    {true, Placing::Hidden, 500, Targeting::Best, 1.0},
}};

}  // namespace

const Skill& skillOf(Strength strength) { return kSkills[static_cast<std::size_t>(levelOf(strength) - 1)]; }

}  // namespace tarven
