#include "computer/Skill.h"

#include <array>

namespace tarven {

namespace {

// Each row beats the one above it in about three games of four: the benchmark
// tarven_computer_strength measures it, and the README's table is its output.
constexpr std::array<Skill, kStrengthCount> kSkills{{
    {Shopping::AnyUnits, false, Placing::Spread, 4, Targeting::AnyEnemy, 2.1},
    {Shopping::Dearest, false, Placing::Spread, 12, Targeting::Best, 2.0},
    {Shopping::Dearest, true, Placing::Hidden, 12, Targeting::Best, 1.6},
    {Shopping::Dearest, true, Placing::Hidden, 40, Targeting::Best, 1.2},
    {Shopping::Dearest, true, Placing::Hidden, 60, Targeting::Best, 0.9},
}};

}  // namespace

const Skill& skillOf(Strength strength) { return kSkills[static_cast<std::size_t>(levelOf(strength) - 1)]; }

}  // namespace tarven
