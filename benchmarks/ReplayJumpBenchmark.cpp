// What a jump of a scrubbed replay costs in a game of half an hour: from the moment it is
// asked for to the moment the game stands at its new place, its picture ready. A jump
// forward runs the game on from where it is, skipping; a jump back plays it again from
// its start, skipping, so the dearest jump is the one to the end from the start or from
// near the end itself.
#include <benchmark/benchmark.h>

#include <chrono>

#include "ReplayFixture.h"
#include "headless/HeadlessMachine.h"
#include "platform/ProgramExit.h"
#include "replay/ReplayControl.h"

namespace {

using namespace tarven;
using Clock = std::chrono::steady_clock;

// The computer against itself at a slow person's pace: 1926 s of play, 470,330 polls.
const Recording& halfAnHour() {
    static const Recording game = test::computerGame(7, 12000);
    return game;
}

// Plays to `from`, asks for `to`, and stops the program once it has landed there.
class Jump final : public ProgramListener {
public:
    Jump(ReplayControl& control, std::uint64_t from, std::uint64_t to) : control_(control), from_(from), to_(to) {}
    void polling(const GameState&) override {
        if (!asked_ && control_.place() == from_) {
            asked_ = true;
            control_.jumpTo(to_);
            start = Clock::now();
        } else if (asked_ && !control_.jumping()) {
            end = Clock::now();
            throw ProgramExit{0};
        }
    }
    Clock::time_point start, end;

private:
    ReplayControl& control_;
    std::uint64_t from_, to_;
    bool asked_ = false;
};

// from and to in thousandths of the game.
void BM_ReplayJump(benchmark::State& state) {
    const Recording& game = halfAnHour();
    const ReplayMarks marks = markReplay(game);
    const auto at = [&marks](std::int64_t thousandths) {
        return std::min(marks.polls - 1, marks.polls * static_cast<std::uint64_t>(thousandths) / 1000);
    };
    const std::uint64_t from = at(state.range(0)), to = at(state.range(1));
    for (auto _ : state) {
        HeadlessMachine machine;
        machine.recordTones(false);
        ReplayControl control(game, marks, machine);
        Jump jump(control, from, to);
        ProgramObserver observer;
        observer.add(jump);
        control.play(machine, false, observer);
        state.SetIterationTime(std::chrono::duration<double>(jump.end - jump.start).count());
    }
    state.counters["game_seconds"] = static_cast<double>(marks.polls) / kPassesPerSecond;
    state.counters["polls_gone"] = static_cast<double>(to > from ? to - from : to);
}
BENCHMARK(BM_ReplayJump)
    ->ArgNames({"from", "to"})
    ->Args({0, 999})     // End from the start: the whole game, skipping
    ->Args({998, 999})   // a step forward
    ->Args({999, 998})   // a step back: the whole game again
    ->Args({999, 500})   // back to the middle
    ->Args({999, 0})     // Home
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// What a replay's marks cost to find, once, as it opens.
void BM_ReplayMarks(benchmark::State& state) {
    const Recording& game = halfAnHour();
    for (auto _ : state) benchmark::DoNotOptimize(markReplay(game));
}
BENCHMARK(BM_ReplayMarks)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
