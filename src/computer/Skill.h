#pragma once
#include "computer/ComputerChoice.h"

namespace tarven {

// Where a side puts its units, each the best of a few random spots in its half.
enum class Placing {
    Spread,  // apart, and out of its own shells' fan
    Hidden,  // the same, and where few enemy aims reach
};

// How a side picks the shot it means to fire.
enum class Targeting {
    AnyEnemy,  // any enemy unit, blind to its own in the way
    Best,      // the shot that does the most for it, its own units counted
};

// What a strength does at each step of the game: the one table behind the ladder.
// Every strength shops alike but for the heavy shell: the dearest unit it can pay for,
// again and again, until it has too little for any. None keeps money back, so a battle
// that wipes it out while it earns little ends the game.
struct Skill {
    bool heavyShell;   // the heavy shell first, when that leaves the price of a Tiny unit
    Placing placing;
    int spotsWeighed;  // the random spots it weighs for each unit
    Targeting targeting;
    // The spread of its misjudged aim, in aim steps about the middle of the shot it
    // means: a near miss by a step or two slips past a small unit's edge.
    double aimSpread;
};

const Skill& skillOf(Strength strength);

}  // namespace tarven
