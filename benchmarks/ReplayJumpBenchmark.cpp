// What a jump of a scrubbed replay costs in a game of half an hour: from the moment it is
// asked for to the moment the game stands at its new place, its picture ready. A jump
// takes the program up at the last snapshot before the place and skips on from there, so
// the dearest jump is the one to the end of the widest stretch between two snapshots.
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

// The last poll of the widest stretch between two snapshots (or the last and the end).
std::uint64_t endOfWidestStretch(const ReplayMarks& marks) {
    std::uint64_t widest = 0, end = 0, start = 0;
    for (std::size_t i = 0; i <= marks.snapshots.size(); ++i) {
        const std::uint64_t next = i < marks.snapshots.size() ? marks.snapshots[i].place : marks.polls;
        if (next - start > widest) {
            widest = next - start;
            end = next - 1;
        }
        start = next;
    }
    return end;
}

// from and to in thousandths of the game; to -1: the end of the widest stretch.
void BM_ReplayJump(benchmark::State& state) {
    const Recording& game = halfAnHour();
    const ReplayMarks marks = markReplay(game);
    const auto at = [&marks](std::int64_t thousandths) {
        if (thousandths < 0) return endOfWidestStretch(marks);
        return std::min(marks.polls - 1, marks.polls * static_cast<std::uint64_t>(thousandths) / 1000);
    };
    const std::uint64_t from = at(state.range(0)), to = at(state.range(1));
    const ReplaySnapshot* snapshot = marks.snapshotFor(to);
    const std::uint64_t base = snapshot ? snapshot->place : 0;
    const std::uint64_t skipped = to - (to < from || base > from ? base : from);
    for (auto _ : state) {
        HeadlessMachine machine;
        machine.recordTones(false);
        ReplayControl control(game, marks, machine);
        Jump jump(control, from, to);
        ProgramObserver observer;
        observer.add(jump);
        control.play(false, observer);
        state.SetIterationTime(std::chrono::duration<double>(jump.end - jump.start).count());
    }
    state.counters["game_seconds"] = static_cast<double>(marks.polls) / kPassesPerSecond;
    state.counters["polls_skipped"] = static_cast<double>(skipped);
    state.counters["snapshots"] = static_cast<double>(marks.snapshots.size());
}
BENCHMARK(BM_ReplayJump)
    ->ArgNames({"from", "to"})
    ->Args({0, 999})     // End from the start: the whole game, skipping
    ->Args({998, 999})   // a step forward
    ->Args({999, 998})   // a step back: the whole game again
    ->Args({999, 500})   // back to the middle
    ->Args({999, 0})     // Home
    ->Args({0, -1})      // the dearest: to the end of the widest stretch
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
