#include "SeedGames.h"

#include <sstream>

#include "KeyDriver.h"

namespace tarven::fuzz {

namespace {

std::string mismatch(const char* what, float got, float want) {
    if (got == want) return "";
    std::ostringstream out;
    out << what << " is " << got << ", not " << want;
    return out.str();
}

template <typename... Checks>
std::string first(Checks... checks) {
    for (const std::string& c : {checks...}) {
        if (!c.empty()) return c;
    }
    return "";
}

const SideState& yellow(const GameState& s) { return s.side(Side::Yellow); }
const SideState& green(const GameState& s) { return s.side(Side::Green); }

// Only the shop: both buy and refuse, other keys are ignored, Escape ends the program.
SeedGame shopThenEscape() {
    KeyStreamWriter w;
    w.keys("xx").key("a");      // Yellow: Small, 30
    w.keys("222224");           // Green: HeavyShell, refused (50 < 100)
    w.keys("W").key("A");       // Yellow: Medium, 20 -> 0 left
    w.keys("8").key("4");       // Green: SteadyAim, refused
    w.keys("88884");            // Green: Large, 10
    w.key("a");                 // Yellow: Medium again, refused
    w.key(std::string("\0H", 2)).key(std::string("\0;", 2)).keys("e17\r").idle(20);
    w.key("\x1b");
    return {"shop-escape", w.bytes(), RunEnd::EndProgram, false, [](const GameState& s) {
                return first(mismatch("Yellow money", yellow(s).money, 0),
                             mismatch("Yellow Small", yellow(s).stockOf(UnitSize::Small), 1),
                             mismatch("Yellow Medium", yellow(s).stockOf(UnitSize::Medium), 2),
                             mismatch("Green money", green(s).money, 40),
                             mismatch("Green Large", green(s).stockOf(UnitSize::Large), 3),
                             mismatch("Green HeavyShell", green(s).hasHeavyShell, 0));
            }};
}

// A whole game: Yellow spends everything on a Tiny unit, drops every unit on its start
// point and fires level through them; Green misses; Yellow is wiped out without money and
// the banner names Green, which Space closes.
SeedGame wholeGameToBanner() {
    KeyStreamWriter w;
    w.keys("xxx").key("a").keys("xxx");  // Yellow: Tiny, 50 -> 0; cursor on Ready
    w.keys("222222");                     // Green on Ready
    w.key("a");                           // both on Ready: placement
    w.keys("ssss");                       // Yellow: Tiny, Medium, Large, Large on (60, 85)
    for (int unit = 0; unit < 3; ++unit) w.repeat("8", 20).key("5");  // Green: at (260, 65)
    w.duringNextPause("e", 5);            // cuts the first burst's pause short
    w.key("d");                           // Yellow fires level at 85: four bursts
    w.keys("x4");                         // Green (x is Yellow's) fires level: a miss
    w.keys("e").key(std::string("\0P", 2)).key("\x1b").idle(40).key(" ");
    return {"whole-game-banner", w.bytes(), RunEnd::EndProgram, true, [](const GameState& s) {
                return first(mismatch("Yellow money", yellow(s).money, 0),
                             mismatch("Green money", green(s).money, 50),
                             mismatch("missCount", s.missCount, 1),
                             mismatch("Green aimY", green(s).aimY, 85));
            }};
}

// The other banner: Green spends everything on a Tiny unit and drops all its units on its
// start point; Yellow's level shell takes all four, Green's finds nothing, and Green, with
// no money, has lost.
SeedGame yellowWinsAtTheBanner() {
    KeyStreamWriter w;
    w.keys("2224222").keys("xxxxxx").key("4");  // Green: Tiny, 50 -> 0; both on Ready
    for (int unit = 0; unit < 3; ++unit) w.repeat("w", 20).key("s");  // Yellow at (60, 65)
    w.keys("5555");                             // Green: all on its start point
    w.key("d").key("4").key("\x1b").idle(40).key(" ");
    return {"yellow-wins-banner", w.bytes(), RunEnd::EndProgram, true, [](const GameState& s) {
                return first(mismatch("Green money", green(s).money, 0),
                             mismatch("Yellow money", yellow(s).money, 155));
            }};
}

// Three battles: Yellow earns enough to buy HeavyShell, then SteadyAim, and uses both.
SeedGame steadyAimAndHeavyShell() {
    KeyStreamWriter w;
    // Shop 1: Green takes two more Medium units (10 left); both go to Ready.
    w.keys("244").keys("22222").keys("xxxxxx").key("4");
    // Placement 1: Yellow's three units at (60, 65), Green's five on (260, 85).
    for (int unit = 0; unit < 3; ++unit) w.repeat("w", 20).key("s");
    w.keys("55555");
    // Battle 1: Yellow's level shot takes all of Green (3 x 25 + 2 x 10); Green misses and
    // is wiped out with 10 money: Yellow gets the bonus, 175 in all.
    w.key("d").key("4");
    // Shop 2: Yellow (cut to 156) buys HeavyShell, Green a Large unit with its last 10.
    w.keys("xxxxx").key("a").key("x").key("4").keys("222222").key("a");
    // Placement 2: Yellow at (60, 65) again, Green's Large at (260, 105).
    for (int unit = 0; unit < 3; ++unit) w.repeat("w", 20).key("s");
    w.repeat("2", 20).key("5");
    // Battle 2: Yellow aims at 96 and its heavy shell takes the Large unit; Green aims at 75
    // and its shell takes all of Yellow: both wiped out, both get 30.
    w.keys("zx").key("D").keys("94");
    // Shop 3: Yellow buys SteadyAim and two Large units; Green a Medium and a Tiny unit.
    w.keys("xxxx").key("a").keys("wwww").keys("aA").keys("24").keys("224").keys("xxxxxx").keys("222").key("4");
    // Placement 3: Yellow's Large units at (60, 75) and (60, 95), Green's units where they start.
    w.repeat("w", 10).key("s").repeat("x", 10).key("s").keys("55");
    // Battle 3: Yellow and Green fire at 75 and miss; Yellow's next turn starts at 75.
    w.key("q").key("d").keys("94").key("w").key("d");
    return {"steady-heavy", w.bytes(), RunEnd::ScriptExhausted, false, [](const GameState& s) {
                return first(mismatch("Yellow HeavyShell", yellow(s).hasHeavyShell, 1),
                             mismatch("Yellow SteadyAim", yellow(s).hasSteadyAim, 1),
                             mismatch("Yellow aimY", yellow(s).aimY, 74));
            }};
}

// Bursts that fill the key buffer, keys typed ahead from the shop into the placement, a
// press dropped by the full buffer that still ends a burst's pause, and keys held through
// Yellow's shot that Green's turn reads.
SeedGame burstsAndTypeAhead() {
    KeyStreamWriter w;
    w.burst(std::vector<std::string>(20, "x")).idle(16);  // Yellow to Ready, 4 presses dropped
    w.burst(std::vector<std::string>(8, "2")).idle(8);    // Green to Ready
    // The buy key with both on Ready and the whole placement typed ahead: Yellow's Medium
    // at (62, 85), its Large units and Green's units where they start.
    w.burst({"4", "d", "d", "s", "s", "s", "6", "5", "5", "5"}).idle(12);
    // Yellow fires level with Green's aim keys held behind the fire key. The first burst's
    // pause finds one more key pressed as it begins (the buffer is then full) and ends at a
    // press the full buffer drops.
    w.duringNextPause("S", 0).duringNextPause("8", 10);
    std::vector<std::string> held{"d"};
    held.resize(16, "9");
    w.burst(held);
    // Green reads the held keys (aim 30), then fires: both sides are wiped out.
    w.idle(20).key("4");
    w.keys("x2e").idle(3);
    return {"bursts-type-ahead", w.bytes(), RunEnd::ScriptExhausted, false, [](const GameState& s) {
                return first(mismatch("Green aimY", green(s).aimY, 30),
                             mismatch("Yellow money", yellow(s).money, 125),
                             mismatch("Green money", green(s).money, 80),
                             mismatch("missCount", s.missCount, 1),
                             mismatch("Yellow Large", yellow(s).stockOf(UnitSize::Large), 0));
            }};
}

}  // namespace

std::vector<SeedGame> seedGames() {
    return {shopThenEscape(), wholeGameToBanner(), yellowWinsAtTheBanner(), steadyAimAndHeavyShell(),
            burstsAndTypeAhead()};
}

}  // namespace tarven::fuzz
