#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarven {

// One speaker tone on the absolute timeline, in seconds.
struct ToneEvent {
    float frequencyHz = 0.0f;
    double start = 0.0;
    double end = 0.0;
};

// Hands tones from the game thread to the audio thread: one producer, one consumer,
// no locks, no allocation. A full queue drops the tone rather than make anyone wait.
class ToneQueue {
public:
    static constexpr std::size_t kCapacity = 64;

    bool push(const ToneEvent& tone);
    bool pop(ToneEvent& tone);

private:
    std::array<ToneEvent, kCapacity> slots_{};
    std::atomic<std::size_t> head_{0};  // next slot to read; written by the consumer
    std::atomic<std::size_t> tail_{0};  // next slot to write; written by the producer
};

// The PC speaker rendered into samples.
//
// The wave is a square of +-kAmplitude whose edges are Gaussian-smoothed steps placed at
// their exact fractional sample positions. The Gaussian is the speaker's gentle treble
// roll-off and, having practically nothing left above the Nyquist frequency, it is also
// what keeps the edges free of aliasing. A one-pole high-pass, the cone, follows it.
//
// Tones are scheduled as (frequency, start, end) in seconds. A tone whose start equals
// the previous end carries on its phase and level, so a run of tones has neither gap nor
// phase glitch however short its tones. A tone scheduled too late to start where it
// should (its start is already rendered) starts as soon as it can and keeps its length;
// the tones joined to it follow it. A tone that would overlap the one before waits for
// it to end. A tone is never cut short.
//
// Single-threaded: feed it from the audio thread only (through a ToneQueue).
class ToneSynth {
public:
    static constexpr double kAmplitude = 0.22;       // peaks stay below half scale after the cone
    static constexpr double kLowPassHz = 4000.0;     // -3 dB corner of the edge smoothing
    static constexpr double kHighPassHz = 120.0;     // -3 dB corner of the cone
    // Clock following: the mapping moves when it is this far ahead of the device (tones
    // would start late) or behind it (latency would grow).
    static constexpr double kAheadTolerance = 0.001;
    static constexpr double kBehindTolerance = 0.003;
    // How long the earliest clock reading is remembered: long enough to span the bursts
    // and gaps of any device's callbacks, short enough to let go of an odd reading soon.
    static constexpr double kClockWindowSeconds = 0.25;

    explicit ToneSynth(double sampleRate);

    double sampleRate() const { return rate_; }
    // The next sample render() produces, counted from the first.
    std::int64_t position() const { return position_; }

    // Tells the synth which time the next rendered sample stands for. Called before each
    // render of a device; the mapping of times to samples follows these readings, keeping
    // the earliest one seen lately so that jitter only ever adds margin, and moves only
    // when it is off by more than the tolerances above. Without a call, time 0 is sample 0.
    void syncClock(double seconds);
    // The sample position that a time maps to now.
    double sampleAt(double seconds) const { return (seconds - offset_) * rate_; }
    // The earliest sample position a tone scheduled now can start on.
    double earliestStart() const { return frontier_; }

    void schedule(float frequencyHz, double start, double end);
    void schedule(const ToneEvent& tone) { schedule(tone.frequencyHz, tone.start, tone.end); }

    // The next `frames` samples, full scale +-1 (float) or +-32767 (int16).
    void render(float* out, std::size_t frames);
    void render(std::int16_t* out, std::size_t frames);

    // How loud it plays, 0 (silent) to 1 (the speaker's own level). The output follows a
    // change within kLevelRampSeconds, sample by sample, so that it never clicks.
    static constexpr double kLevelRampSeconds = 0.02;
    void setLevel(double level);
    double level() const { return gainTarget_; }

    // True when nothing sounds and nothing is scheduled.
    bool idle() const { return pending_ == 0 && level_ == 0.0 && position_ > lastReach_ && hp_ == 0.0; }

private:
    struct Tone {
        double start;  // sample positions
        double end;
        double cyclesPerSample;
    };
    static constexpr std::size_t kMaxPending = 32;
    static constexpr int kPhases = 128;
    static constexpr std::size_t kChunk = 512;

    void renderChunk(double* out, std::size_t frames);
    // Renders `frames` samples of rest without computing them, when nothing sounds.
    bool skipSilence(std::size_t frames);
    // Puts every step before `horizon` into the delta buffer.
    void emitUntil(double horizon);
    void beginTone(const Tone& tone, bool joined);
    void addStep(double at, double height);

    double rate_;
    int reach_;        // taps on each side of a step
    int taps_;         // 2 * reach_
    std::vector<double> kernel_;  // (kPhases + 1) rows of taps_ increments, each row summing to 1
    std::vector<double> delta_;   // ring of pending increments, indexed by sample position
    std::size_t deltaMask_;
    double hpCoefficient_;

    std::int64_t position_ = 0;
    double frontier_ = 0.0;   // steps before it are in delta_
    double lastReach_ = -1.0; // the last sample any emitted step touches
    double integrator_ = 0.0;
    double hpIn_ = 0.0;
    double hp_ = 0.0;
    double gain_ = 1.0;        // applied to the output, moving towards gainTarget_
    double gainTarget_ = 1.0;
    double gainStep_;          // the most the gain moves in a sample

    // Scheduled tones not yet finished, oldest first; the first is the one sounding.
    std::array<Tone, kMaxPending> tones_{};
    std::size_t first_ = 0;
    std::size_t pending_ = 0;
    bool sounding_ = false;     // the first tone has started
    double level_ = 0.0;        // the wave's level after the steps emitted so far
    double phaseAtStart_ = 0.0; // cycles, in [0, 1), at the sounding tone's start
    std::int64_t nextEdge_ = 0; // half-cycle count of the sounding tone's next edge

    bool haveLast_ = false;     // what the last scheduled tone was, for joining
    double lastEndTime_ = 0.0;
    double lastEndSample_ = 0.0;

    bool synced_ = false;
    double offset_ = 0.0;       // time of sample 0
    double windowMin_ = 0.0;    // earliest readings, this window and the one before
    double previousWindowMin_ = 0.0;
    std::int64_t windowStart_ = 0;
};

}  // namespace tarven
