// Whole games on the headless machine, and the shell's flight on its own.
//
// The scripted game goes through every phase: start-up, a shop visit in which nobody
// buys, a placement, a battle of ten misses, the recount, a second shop visit in which
// Yellow spends all its money on a Tiny unit, a second placement, a battle in which
// Yellow's level shot destroys all of its own units (they stand in its path at the start
// point) while Green's shot misses, and then, Yellow being wiped out with no money, the
// game-over banner for Green, a moment's wait on it and Space.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/ShotFlight.h"
#include "model/GameState.h"
#include "drawing/Backdrop.h"
#include "headless/HeadlessMachine.h"

namespace {

using tarven::HeadlessMachine;
using tarven::RunEnd;
using tarven::Side;
using tarven::UnitSize;

constexpr std::uint64_t kSeed = 1;

class KeyScript {
public:
    KeyScript& type(const std::string& key, int times = 1) {
        keys_.insert(keys_.end(), static_cast<std::size_t>(times), key);
        return *this;
    }
    const std::vector<std::string>& keys() const { return keys_; }

private:
    std::vector<std::string> keys_;
};

// Green's units each go 20 pixels up from its start point, out of the row y = 85.
void greenPlacesAboveCentre(KeyScript& script, int units) {
    for (int i = 0; i < units; ++i) script.type("8", 20).type("5");
}

// Yellow climbs to aim 30 ("q" six times: 85, 75, ... 35, 30), Green drops to aim 140
// ("3" six times); both shells pass every unit by more than its hit zone.
void bothMiss(KeyScript& script) {
    script.type("q", 6).type("d");
    script.type("3", 6).type("4");
}

std::vector<std::string> scriptedGame() {
    KeyScript script;
    // First shop: both cursors straight down to Ready, then Yellow's buy key starts.
    script.type("x", 6).type("2", 6).type("a");
    // First placement: Yellow drops its Medium and two Large at (60, 85); Green moves its
    // three away from that row.
    script.type("s", 3);
    greenPlacesAboveCentre(script, 3);
    // First battle: ten misses in five pairs of turns; no bonus, no money changes.
    for (int pair = 0; pair < 5; ++pair) bothMiss(script);
    // Second shop (stocks recounted, 50 money each): Yellow buys a Tiny for all its
    // 50, both go to Ready, Green's buy key starts.
    script.type("x", 3).type("a").type("x", 3).type("2", 6).type("4");
    // Second placement: Yellow's Tiny, Medium and two Large all at (60, 85).
    script.type("s", 4);
    greenPlacesAboveCentre(script, 3);
    // Second battle: Yellow's level shot destroys its own four units, Green's misses;
    // Yellow is wiped out with 0 money and Green wins.
    script.type("d").type("4");
    // The banner: a few idle passes, then Space.
    script.type("", 50).type(" ");
    return script.keys();
}

// What the scripted game must show: the Green-wins banner over the mosaic.
bool showsGreenWinsBanner(const tarven::Screen& shown) {
    tarven::Screen expected;
    expected.clear();
    expected.setColor(15);
    expected.box(40, 30, 280, 90);
    expected.text(6, 11, "IGRA TARVEN ZAVRSENA");
    expected.text(9, 8, " Pobjedio je zeleni igrac");
    expected.text(10, 8, "jer je zuti ostao bez para");
    for (int y = 30; y <= 90; ++y) {
        for (int x = 40; x <= 280; ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y)) return false;
        }
    }
    // The mosaic is still around the box.
    return shown.pixel(1, 1) >= tarven::kFirstBackdropEntry && shown.pixel(318, 198) >= tarven::kFirstBackdropEntry;
}

// The headless machine that counts the clears and keeps the screen each one wiped.
class ClearWatch : public HeadlessMachine {
public:
    using HeadlessMachine::HeadlessMachine;
    int clears = 0;
    tarven::Screen beforeLastClear;
    void clearScreen() override {
        ++clears;
        beforeLastClear = screen();
        HeadlessMachine::clearScreen();
    }
};

// Plays the script once, watching every clear, and checks that it takes the road above.
// Returns an empty string when it does, else what went wrong.
std::string checkScriptedGame(const std::vector<std::string>& keys) {
    ClearWatch platform(kSeed);
    platform.endWhenScriptDone(true);
    platform.typeKeys(keys);
    if (tarven::runHeadless(platform) != RunEnd::EndProgram || !platform.ended()) {
        return "the script ran out before the game ended";
    }
    if (platform.scriptLeft() != 0 || platform.polls() != keys.size()) {
        return "the game ended with keys left over";
    }
    // Two shop entries, two battle fields, the banner and the clear after Space.
    if (platform.clears != 6) return "the game did not go through two shops and two battles";
    const auto bursts = std::count_if(platform.tones().begin(), platform.tones().end(),
                                      [](const tarven::ToneRecord& tone) { return tone.frequencyHz == 37.0f; });
    if (bursts != 4) return "the second battle did not destroy exactly Yellow's four units";
    if (!showsGreenWinsBanner(platform.beforeLastClear)) return "the Green-wins banner was not shown";
    return {};
}

// One whole game per iteration, from start-up to the end of the program.
void BM_ScriptedGame(benchmark::State& state) {
    const std::vector<std::string> keys = scriptedGame();
    if (const std::string problem = checkScriptedGame(keys); !problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
    }
    double virtualSeconds = 0.0;
    double frames = 0.0;
    for (auto _ : state) {
        HeadlessMachine platform(kSeed);
        platform.recordTones(false);
        platform.endWhenScriptDone(true);
        platform.typeKeys(keys);
        benchmark::DoNotOptimize(tarven::runHeadless(platform));
        virtualSeconds += platform.clock();
        frames += static_cast<double>(platform.framesShown());
    }
    state.counters["polls"] = static_cast<double>(keys.size());
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["play_s"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kAvgIterations);
    // Seconds of play on the game's own pace per second of running headless.
    state.counters["speedup"] = benchmark::Counter(virtualSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptedGame)->Unit(benchmark::kMillisecond);

// One shell across the whole field past six alive units, hitting none: 275 columns of
// drawing, 40 hit tests, a twinkle and an erase each.
void BM_ShotFlight(benchmark::State& state) {
    HeadlessMachine platform(kSeed);
    platform.recordTones(false);
    platform.setGraphicsMode();
    tarven::setupRedRamp(platform);
    benchmark::DoNotOptimize(platform.pollKey());  // from here on the flight is paced
    tarven::GameState game = tarven::startingGameState();
    for (int i = 0; i < 3; ++i) {
        const UnitSize size = i == 0 ? UnitSize::Medium : UnitSize::Large;
        const int slot = i == 2 ? 2 : 1;
        game.unit(size, slot) = {60.0f, 85.0f, 1.0f};
        game.unit(size, slot + 5) = {260.0f, 65.0f, 1.0f};
    }
    const float aimSlope = (30.0f - tarven::kAimCentre) / 127.0f;
    for (auto _ : state) {
        game.shotY = tarven::kAimCentre;
        game.shotSlope = aimSlope;
        game.side(Side::Yellow).shotMissed = 1.0f;
        tarven::flyShot(platform, game, Side::Yellow);
        benchmark::DoNotOptimize(game.shotY);
    }
    if (game.side(Side::Yellow).shotMissed != 1.0f) state.SkipWithError("the shell hit a unit");
    state.SetItemsProcessed(state.iterations() * 275);
    state.SetLabel("items = columns");
}
BENCHMARK(BM_ShotFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
