// What recording costs: the bytes a minute of play takes, and how long a headless replay
// of a whole kept game takes.
#include <benchmark/benchmark.h>

#include <string>

#include "headless/HeadlessMachine.h"
#include "recording/Recorder.h"
#include "recording/RecordingFiles.h"
#include "session/GameSession.h"

namespace {

using namespace tarven;

struct CountingSink : RecordingSink {
    std::size_t bytes = 0;
    void write(std::string_view block) override { bytes += block.size(); }
};

// A minute of polls at the game's 250 passes a second, with a key every so often, as the
// shop, the placement and the aiming read them: the size is the format's, whatever the phase.
void BM_RecordingBytesPerMinute(benchmark::State& state) {
    const int keysPerSecond = static_cast<int>(state.range(0));
    constexpr int kPollsPerMinute = 250 * 60;
    std::size_t bytes = 0;
    for (auto _ : state) {
        HeadlessMachine machine;
        CountingSink sink;
        int polls = 0;
        {
            Recorder recorder(40213, sink, [&polls] { return polls / 250.0; });
            for (; polls < kPollsPerMinute; ++polls) {
                if (keysPerSecond > 0 && polls % (250 / keysPerSecond) == 0) machine.press(polls % 2 ? "x" : "a");
                const std::string key = machine.pollKey();
                recorder.read(key);
                benchmark::DoNotOptimize(key);
            }
        }
        bytes = sink.bytes;
    }
    state.counters["bytes_per_minute"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RecordingBytesPerMinute)->Arg(0)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_HeadlessReplayOfAKeptGame(benchmark::State& state, const char* name) {
    const RecordingOrError read = readRecordingFile(std::string(TARVEN_KEPT_GAMES) + "/" + name + ".tarven");
    if (!read.recording) {
        state.SkipWithError(read.error.c_str());
        return;
    }
    std::uint64_t polls = 0;
    for (auto _ : state) {
        HeadlessMachine machine;
        machine.recordTones(false);
        RecordingPolls source(*read.recording);
        SessionAsked asked = SessionAsked::replay(source, read.recording->seed);
        ProgramObserver observer;
        GameSession session(machine, asked, observer);
        runHeadless(session);
        polls = session.polls();
    }
    state.counters["polls"] = static_cast<double>(polls);
}
BENCHMARK_CAPTURE(BM_HeadlessReplayOfAKeptGame, steady_heavy, "steady-heavy")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HeadlessReplayOfAKeptGame, whole_game_banner, "whole-game-banner")
    ->Unit(benchmark::kMillisecond);

}  // namespace
