#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/ToneStream.h"
#include "platform/ToneSynth.h"

namespace tarven {
namespace {

constexpr double kTick = 1.0 / 18.2;
constexpr double kA = ToneSynth::kAmplitude;

struct Span {
    float hz;
    double start;  // seconds
    double end;
};

std::vector<double> render(ToneSynth& synth, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(std::lround(seconds * synth.sampleRate())));
    synth.render(samples.data(), samples.size());
    return {samples.begin(), samples.end()};
}

std::vector<double> renderSpans(double rate, const std::vector<Span>& spans, double seconds) {
    ToneSynth synth(rate);
    for (const Span& s : spans) synth.schedule(s.hz, s.start, s.end);
    return render(synth, seconds);
}

// Back-to-back tones from `start`, each `ticks` long.
std::vector<Span> run(double start, const std::vector<float>& hz, double ticks) {
    std::vector<Span> spans;
    for (float f : hz) {
        spans.push_back({f, start, start + ticks * kTick});
        start = spans.back().end;
    }
    return spans;
}

const std::vector<float> kRisingSweep{100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
const std::vector<float> kFallingSweep{1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

// Where the wave swings through +-0.3 of its level, with hysteresis: one crossing per
// edge, at a fractional sample position. The cone keeps every edge's swing well past
// the thresholds, even where a low tone has sagged towards zero before its next edge.
struct Crossing {
    double at;
    bool rising;
};

std::vector<Crossing> crossings(const std::vector<double>& y, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    const double threshold = 0.3 * kA;
    std::vector<Crossing> found;
    int state = 0;
    to = std::min(to, y.size());
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        if (state != 1 && y[i] > threshold && y[i - 1] <= threshold) {
            found.push_back({static_cast<double>(i - 1) + (threshold - y[i - 1]) / (y[i] - y[i - 1]), true});
            state = 1;
        } else if (state != -1 && y[i] < -threshold && y[i - 1] >= -threshold) {
            found.push_back({static_cast<double>(i - 1) + (-threshold - y[i - 1]) / (y[i] - y[i - 1]), false});
            state = -1;
        }
    }
    return found;
}

// First and last sample louder than a quarter of the level.
std::pair<double, double> audibleSpan(const std::vector<double>& y) {
    double first = -1.0;
    double last = -1.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        if (std::abs(y[i]) > 0.25 * kA) {
            if (first < 0.0) first = static_cast<double>(i);
            last = static_cast<double>(i);
        }
    }
    return {first, last};
}

// The edges an ideal phase-continuous square makes over a run of spans (in samples):
// the rise from rest at the run's start, then one edge per half cycle.
std::vector<Crossing> idealEdges(double rate, const std::vector<Span>& spans) {
    std::vector<Crossing> edges{{spans.front().start * rate, true}};
    double phase = 0.0;  // cycles since the run's start
    for (const Span& s : spans) {
        const double begin = s.start * rate;
        const double end = s.end * rate;
        const double perSample = s.hz / rate;
        // An edge falling right on a join belongs to the later tone.
        for (auto k = std::max(1L, static_cast<long>(std::ceil(2.0 * phase - 1e-9)));; ++k) {
            const double at = begin + (0.5 * static_cast<double>(k) - phase) / perSample;
            if (at >= end - 1e-6) break;
            edges.push_back({at, k % 2 == 0});
        }
        phase += (end - begin) * perSample;
    }
    return edges;
}

// The run's edges must all be there, each where the ideal square has it, with nothing
// in between: a gap, a phase reset or a wrong pitch at any join moves or adds edges.
void expectEdgesOf(const std::vector<double>& y, double rate, const std::vector<Span>& spans, double shiftSamples = 0.0) {
    std::vector<Crossing> want = idealEdges(rate, spans);
    for (Crossing& c : want) c.at += shiftSamples;
    const double end = spans.back().end * rate + shiftSamples;
    std::vector<Crossing> got = crossings(y);
    // The drop to rest at the end may swing through a threshold too.
    if (got.size() == want.size() + 1 && std::abs(got.back().at - end) < 0.002 * rate) got.pop_back();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].rising, want[i].rising) << "edge " << i;
        EXPECT_NEAR(got[i].at, want[i].at, 2.0) << "edge " << i << " of " << want.size();
    }
}

double peakOf(const std::vector<double>& y) {
    double peak = 0.0;
    for (double v : y) peak = std::max(peak, std::abs(v));
    return peak;
}

double largestStep(const std::vector<double>& y, std::size_t from, std::size_t to) {
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, y.size()); ++i) {
        step = std::max(step, std::abs(y[i] - y[i - 1]));
    }
    return step;
}

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Power per bin of `n` samples from `from`, under a Blackman-Harris window (sidelobes
// below -92 dB, so leakage does not pass for aliasing).
std::vector<double> powerSpectrum(const std::vector<double>& y, std::size_t from, std::size_t n) {
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        a[i] = y[from + i] * w;
    }
    fft(a);
    std::vector<double> power(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) power[k] = std::norm(a[k]);
    return power;
}

// --- single tones -----------------------------------------------------------------

struct ToneCase {
    float hz;
    double ticks;
    double rate;
};

class SingleTone : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SingleTone, HasItsPitchAndLength) {
    const ToneCase c = GetParam();
    const double start = 0.05;
    const double end = start + c.ticks * kTick;
    const std::vector<double> y = renderSpans(c.rate, {{c.hz, start, end}}, end + 0.1);

    // Pitch from the edges strictly inside the tone.
    std::vector<double> inner;
    for (const Crossing& x : crossings(y)) {
        if (x.at > start * c.rate + 2.0 && x.at < end * c.rate - 2.0) inner.push_back(x.at);
    }
    ASSERT_GE(inner.size(), 2u);
    const double measured = (static_cast<double>(inner.size()) - 1.0) * c.rate / (2.0 * (inner.back() - inner.front()));
    EXPECT_NEAR(measured, c.hz, 0.002 * c.hz);

    // Length: sound begins at the start and is gone right after the end (a low tone's
    // last swing dies away in about two milliseconds).
    const auto [first, last] = audibleSpan(y);
    EXPECT_NEAR(first / c.rate, start, 0.0002);
    EXPECT_GE(last / c.rate, end - 0.0003);
    EXPECT_LE(last / c.rate, end + 0.0022);
}

INSTANTIATE_TEST_SUITE_P(GameTones, SingleTone,
                         ::testing::Values(ToneCase{37, 2, 48000}, ToneCase{1700, 0.5, 48000}, ToneCase{1000, 0.5, 48000},
                                           ToneCase{100, 2, 48000}, ToneCase{37, 2, 44100}, ToneCase{1700, 0.5, 44100},
                                           ToneCase{1000, 0.5, 44100}, ToneCase{440, 3, 22050}));

// --- runs of tones ----------------------------------------------------------------

struct RunCase {
    const char* name;
    std::vector<Span> spans;
};

class ToneRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ToneRun, JoinsWithoutGapOrPhaseGlitch) {
    const RunCase& c = GetParam();
    const double rate = 48000;
    const std::vector<double> y = renderSpans(rate, c.spans, c.spans.back().end + 0.05);
    expectEdgesOf(y, rate, c.spans);
    const auto [first, last] = audibleSpan(y);
    EXPECT_NEAR(first / rate, c.spans.front().start, 0.0002);
    EXPECT_NEAR(last / rate, c.spans.back().end, 0.0022);
}

TEST_P(ToneRun, SoundsTheSameWhenEachToneArrivesJustInTime) {
    // The game schedules a tone only when the one before it ends; with the device's
    // margin in hand that is still ahead of the rendering, and must make no difference.
    const RunCase& c = GetParam();
    const double rate = 48000;
    const double seconds = c.spans.back().end + 0.05;
    const std::vector<double> allAtOnce = renderSpans(rate, c.spans, seconds);

    ToneSynth synth(rate);
    std::vector<double> piecewise;
    std::size_t next = 0;
    const std::size_t block = 64;
    while (piecewise.size() < allAtOnce.size()) {
        // Schedule each tone only when the next block's rendering would reach its start.
        while (next < c.spans.size() && synth.earliestStart() + static_cast<double>(block) > c.spans[next].start * rate) {
            synth.schedule(c.spans[next].hz, c.spans[next].start, c.spans[next].end);
            ++next;
        }
        std::vector<float> part(std::min(block, allAtOnce.size() - piecewise.size()));
        synth.render(part.data(), part.size());
        piecewise.insert(piecewise.end(), part.begin(), part.end());
    }
    ASSERT_EQ(next, c.spans.size());
    for (std::size_t i = 0; i < allAtOnce.size(); ++i) ASSERT_NEAR(piecewise[i], allAtOnce[i], 1e-6) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    GameRuns, ToneRun,
    ::testing::Values(RunCase{"BuyBeep", run(0.02, {1700, 1000}, 0.5)}, RunCase{"YellowSweep", run(0.02, kRisingSweep, 0.1)},
                      RunCase{"GreenSweep", run(0.02, kFallingSweep, 0.1)},
                      RunCase{"SweepThenBeep", [] {
                                  auto spans = run(0.02, kRisingSweep, 0.1);
                                  auto beep = run(spans.back().end, {1700, 1000}, 0.5);
                                  spans.insert(spans.end(), beep.begin(), beep.end());
                                  return spans;
                              }()}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(ToneSynth, SweepIsTenDistinctPitches) {
    // Count the edges in each tenth: 2 f T of them, so each tone is heard at its own pitch.
    const double rate = 48000;
    const auto spans = run(0.02, kRisingSweep, 0.1);
    const std::vector<double> y = renderSpans(rate, spans, 0.2);
    const std::vector<Crossing> all = crossings(y);
    for (const Span& s : spans) {
        const auto inside = std::count_if(all.begin(), all.end(),
                                          [&](const Crossing& x) { return x.at > s.start * rate + 2 && x.at < s.end * rate; });
        EXPECT_NEAR(static_cast<double>(inside), 2.0 * s.hz * (s.end - s.start), 1.0) << s.hz << " Hz";
    }
}

// --- level, DC, clicks, band limit ------------------------------------------------

TEST(ToneSynth, StaysWithinHalfScaleAndIsLoudEnough) {
    std::vector<Span> spans = run(0.02, kRisingSweep, 0.1);
    for (const Span& s : run(0.2, {1700, 1000}, 0.5)) spans.push_back(s);
    spans.push_back({37, 0.4, 0.4 + 20 * kTick});  // long enough for the cone to settle
    spans.push_back({37, 1.6, 1.6 + 2 * kTick});
    for (double rate : {48000.0, 44100.0}) {
        ToneSynth synth(rate);
        for (const Span& s : spans) synth.schedule(s.hz, s.start, s.end);
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(2.0 * rate));
        synth.render(pcm.data(), pcm.size());
        int peak = 0;
        for (std::int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_LE(peak, 16384) << rate;
        EXPECT_GE(peak, 5000) << rate;
    }
}

TEST(ToneSynth, IntegerSamplesAreTheFloatSamplesRounded) {
    ToneSynth a(48000);
    ToneSynth b(48000);
    for (ToneSynth* s : {&a, &b}) {
        for (const Span& t : run(0.01, kFallingSweep, 0.1)) s->schedule(t.hz, t.start, t.end);
    }
    std::vector<float> f(4800);
    std::vector<std::int16_t> i(4800);
    a.render(f.data(), f.size());
    b.render(i.data(), i.size());
    for (std::size_t k = 0; k < f.size(); ++k) ASSERT_NEAR(i[k], f[k] * 32767.0, 0.51) << k;
}

class Steady : public ::testing::TestWithParam<float> {};

TEST_P(Steady, HasNoDcAndComesBackToRest) {
    const float hz = GetParam();
    const double rate = 48000;
    const std::vector<double> y = renderSpans(rate, {{hz, 0.01, 1.01}}, 1.6);
    // Over whole cycles of the settled tone the wave averages to nothing.
    const auto from = static_cast<std::size_t>(0.1 * rate);
    const auto cycles = static_cast<std::size_t>(std::floor(0.8 * hz));
    const auto to = from + static_cast<std::size_t>(std::lround(static_cast<double>(cycles) * rate / hz));
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i) sum += y[i];
    EXPECT_LT(std::abs(sum / static_cast<double>(to - from)), 0.003 * kA);
    // After the tone nothing is left: no offset, no slow drift back.
    EXPECT_LT(peakOf({y.begin() + static_cast<long>(1.04 * rate), y.begin() + static_cast<long>(1.1 * rate)}), 0.001);
    EXPECT_EQ(peakOf({y.begin() + static_cast<long>(1.5 * rate), y.end()}), 0.0);
}

INSTANTIATE_TEST_SUITE_P(GameFrequencies, Steady, ::testing::Values(37.0f, 100.0f, 1000.0f, 1700.0f));

TEST(ToneSynth, ATonePeakingAtTheEndLeavesNoOffset) {
    // 37 Hz for 10 ms never leaves its first half cycle: the wave stops while high. The
    // cone lets no level stand: the pulse sags to nothing, pushes back after it, and on
    // balance adds up to nothing.
    const double rate = 48000;
    const std::vector<double> y = renderSpans(rate, {{37, 0.01, 0.02}}, 0.2);
    EXPECT_GT(peakOf(y), 0.8 * kA);
    EXPECT_LT(std::abs(y[static_cast<std::size_t>(0.0199 * rate)]), 0.05 * kA);
    double sum = 0.0;
    for (double v : y) sum += v;
    EXPECT_LT(std::abs(sum), 0.01 * kA * 0.01 * rate);
    EXPECT_LT(peakOf({y.begin() + static_cast<long>(0.05 * rate), y.end()}), 0.001);
}

// The size of a steady square's fundamental, relative to an ideal square of the same level.
double fundamentalGain(float hz) {
    const double rate = 48000;
    const std::vector<double> y = renderSpans(rate, {{hz, 0.01, 1.51}}, 1.6);
    const auto from = static_cast<std::size_t>(0.3 * rate);
    const auto n = static_cast<std::size_t>(std::lround(std::floor(hz) * rate / hz));  // whole cycles
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += y[from + i] * std::polar(1.0, -2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    }
    return 2.0 * std::abs(sum) / static_cast<double>(n) / (4.0 * kA / std::numbers::pi);
}

TEST(ToneSynth, ConeThinsTheLowestTones) {
    const auto dB = [](double g) { return 20.0 * std::log10(g); };
    EXPECT_LT(dB(fundamentalGain(37)), -6.0);
    EXPECT_NEAR(dB(fundamentalGain(120)), -3.0, 1.0);
    EXPECT_GT(dB(fundamentalGain(1000)), -1.0);
    EXPECT_NEAR(dB(fundamentalGain(4000)), -3.0, 1.0);  // and the treble's corner
}

// A tone of `halfCycles` half periods; ending halfway through one keeps the end step
// apart from the wave's own edges.
struct EdgeCase {
    float hz;
    double halfCycles;
};

class Edges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(Edges, StartAndEndWithoutAClick) {
    // Every step is smoothed: no sample jumps by more than a third of a full swing, and
    // a tone's start and end (half a swing each) jump less than its inner edges.
    const EdgeCase c = GetParam();
    const double rate = 48000;
    const double half = 0.5 / c.hz;
    const Span s{c.hz, 0.01, 0.01 + c.halfCycles * half};
    const std::vector<double> y = renderSpans(rate, {s}, s.end + 0.05);
    const auto at = [&](double t) { return static_cast<std::size_t>(std::max(0.0, t * rate)); };
    const double inner = largestStep(y, at(s.start + half / 2), at(s.end - half / 2));
    const double atStart = largestStep(y, at(s.start - 0.001), at(s.start + half / 4));
    const double atEnd = largestStep(y, at(s.end - half / 4), at(s.end + 0.001));
    EXPECT_GT(inner, 0.0);
    EXPECT_LE(largestStep(y, 0, y.size()), 0.35 * 2.0 * kA);
    EXPECT_LE(atStart, 0.6 * inner);
    EXPECT_LE(atEnd, 0.6 * inner);
}

INSTANTIATE_TEST_SUITE_P(GameTones, Edges,
                         ::testing::Values(EdgeCase{37, 8.5}, EdgeCase{1700, 93.5}, EdgeCase{1000, 55.5},
                                           EdgeCase{1000, 54.5}, EdgeCase{100, 16.5}));

struct SpectrumCase {
    float hz;
    bool belowTreble;  // the fundamental and third harmonic lie below 6 kHz
};

class Spectrum : public ::testing::TestWithParam<SpectrumCase> {};

TEST_P(Spectrum, IsBandLimitedWithoutAliases) {
    const SpectrumCase c = GetParam();
    const double rate = 48000;
    const std::size_t n = 16384;
    const std::vector<double> y = renderSpans(rate, {{c.hz, 0.01, 0.6}}, 0.6);
    const std::vector<double> power = powerSpectrum(y, static_cast<std::size_t>(0.1 * rate), n);
    const double binHz = rate / static_cast<double>(n);
    double total = 0.0;
    double above6k = 0.0;
    double offHarmonic = 0.0;
    for (std::size_t k = 1; k < power.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        total += power[k];
        if (f > 6000.0) above6k += power[k];
        // A square has only odd harmonics; anything else is an alias folded back.
        const double h = std::max(1.0, std::round((f / c.hz - 1.0) / 2.0) * 2.0 + 1.0);
        if (std::abs(f - h * c.hz) > 60.0) offHarmonic += power[k];
    }
    if (c.belowTreble) {
        EXPECT_LT(above6k / total, 0.01);
    }
    EXPECT_LT(offHarmonic / total, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Pitches, Spectrum,
                         ::testing::Values(SpectrumCase{1000, true}, SpectrumCase{1700, true}, SpectrumCase{3100, false},
                                           SpectrumCase{7300, false}));

// --- late and overlapping schedules -------------------------------------------------

TEST(ToneSynth, LateToneStartsAtOnceAndKeepsItsLength) {
    const double rate = 48000;
    ToneSynth synth(rate);
    std::vector<double> y = render(synth, 0.2);
    synth.schedule(1700, 0.1, 0.1 + 0.5 * kTick);  // long past
    const std::vector<double> rest = render(synth, 0.1);
    y.insert(y.end(), rest.begin(), rest.end());
    const auto [first, last] = audibleSpan(y);
    EXPECT_NEAR(first / rate, 0.2, 0.0005);
    EXPECT_NEAR((last - first) / rate, 0.5 * kTick, 0.0003);
}

TEST(ToneSynth, LateRunMovesAsOneAndStaysSeamless) {
    const double rate = 48000;
    ToneSynth synth(rate);
    std::vector<double> y = render(synth, 0.1);
    const auto spans = run(0.09, kFallingSweep, 0.1);
    // It can start no earlier than the first sample not yet rendered, plus the smoothing's reach.
    const double earliest = synth.earliestStart();
    EXPECT_GE(earliest, 0.1 * rate);
    EXPECT_LT(earliest, 0.1005 * rate);
    for (const Span& s : spans) synth.schedule(s.hz, s.start, s.end);
    const std::vector<double> rest = render(synth, 0.1);
    y.insert(y.end(), rest.begin(), rest.end());
    expectEdgesOf(y, rate, spans, earliest - spans.front().start * rate);
    const auto [first, last] = audibleSpan(y);
    EXPECT_NEAR(first, earliest, 2.0);
    // The last tone is 100 Hz: its final swing dies away within about two milliseconds.
    EXPECT_GE((last - first) / rate, 10 * 0.1 * kTick - 0.0003);
    EXPECT_LE((last - first) / rate, 10 * 0.1 * kTick + 0.0022);
}

TEST(ToneSynth, OverlappingToneWaitsForTheOneBefore) {
    const double rate = 48000;
    const std::vector<Span> asked{{1000, 0.02, 0.05}, {1700, 0.04, 0.07}};
    const std::vector<double> y = renderSpans(rate, asked, 0.15);
    // Played as if the second had been asked for when the first ends: back to back.
    expectEdgesOf(y, rate, {{1000, 0.02, 0.05}, {1700, 0.05, 0.08}});
}

TEST(ToneSynth, ToneAfterASilenceStartsAfresh) {
    // A run ends at rest; the next run rises from rest at phase 0 again.
    const double rate = 48000;
    const std::vector<double> y = renderSpans(rate, {{1000, 0.02, 0.0235}, {1000, 0.03, 0.0335}}, 0.06);
    const std::vector<Crossing> got = crossings(y, static_cast<std::size_t>(0.028 * rate));
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(got.front().rising);
    EXPECT_NEAR(got.front().at, 0.03 * rate, 2.0);
}

TEST(ToneSynth, IgnoresMeaninglessTones) {
    ToneSynth synth(48000);
    synth.schedule(1000, 0.02, 0.02);
    synth.schedule(1000, 0.03, 0.01);
    synth.schedule(0, 0.02, 0.05);
    synth.schedule(std::nanf(""), 0.02, 0.05);
    synth.schedule(1000, std::nan(""), 0.05);
    EXPECT_EQ(peakOf(render(synth, 0.1)), 0.0);
    EXPECT_TRUE(synth.idle());
}

// --- following a device clock -------------------------------------------------------

// A device asking for `block` samples a time, its sample clock running `speed` times
// the steady clock, optionally in bursts, with early-call jitter, or losing time once.
struct DeviceCase {
    const char* name;
    double speed;
    int burst;           // callbacks that come together
    double jitter;       // seconds a callback may come early
    double stallAt;      // steady time at which the device loses `stall` seconds
    double stall;
};

class DeviceClock : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceClock, KeepsLatencyFixedAndTonesWhole) {
    const DeviceCase c = GetParam();
    const double rate = 48000;
    const std::size_t block = 256;
    const double period = static_cast<double>(block) / rate;
    const double margin = period + 0.004;  // as the SDL backend takes it
    const double seconds = 40.0;
    ToneSynth synth(rate);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> early(0.0, c.jitter);

    // When the device plays sample s, on the steady clock.
    const auto playAt = [&](double s) {
        const double t = s / (rate * c.speed) + 1.0;
        return c.stall > 0.0 && t >= c.stallAt ? t + c.stall : t;
    };
    // One beep every 0.37 s of steady time; a callback takes the ones asked for before it.
    std::vector<double> asked;
    for (double t = 1.2; t < seconds - 0.5; t += 0.37) asked.push_back(t);
    std::size_t next = 0;

    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(seconds * rate * c.speed) + block);
    std::vector<float> buffer(block);
    for (std::size_t k = 0; playAt(static_cast<double>(k * block)) < seconds; ++k) {
        // A burst's callbacks all come when its first buffer is due.
        const std::size_t lead = k - k % static_cast<std::size_t>(c.burst);
        const double now = playAt(static_cast<double>(lead * block)) - early(random);
        synth.syncClock(now - margin);
        for (; next < asked.size() && asked[next] <= now; ++next) {
            synth.schedule(1700, asked[next], asked[next] + 0.5 * kTick);
        }
        synth.render(buffer.data(), block);
        out.insert(out.end(), buffer.begin(), buffer.end());
    }
    ASSERT_EQ(next, asked.size());

    // Find each beep and see when the device plays it.
    const std::vector<double> y(out.begin(), out.end());
    std::size_t i = 0;
    for (double t : asked) {
        while (i < y.size() && std::abs(y[i]) <= 0.25 * kA) ++i;
        ASSERT_LT(i, y.size());
        const double onset = static_cast<double>(i);
        std::size_t j = i;
        std::size_t lastLoud = i;
        while (j < y.size() && j < lastLoud + static_cast<std::size_t>(0.005 * rate)) {
            if (std::abs(y[j]) > 0.25 * kA) lastLoud = j;
            ++j;
        }
        EXPECT_NEAR(static_cast<double>(lastLoud - i) / rate, 0.5 * kTick, 0.0003) << "beep at " << t;
        const double latency = playAt(onset) - t;
        const bool recovering = c.stall > 0.0 && t >= c.stallAt && t < c.stallAt + 0.6;
        // Bursts cost one more buffer: the mapping goes by the burst's last callback.
        const double expected = margin + (c.burst - 1) * period;
        if (recovering) {
            EXPECT_LT(latency, expected + c.stall + 0.005) << "beep at " << t;
        } else {
            EXPECT_GT(latency, expected - ToneSynth::kAheadTolerance - 0.0005) << "beep at " << t;
            // A device slower than the clock is followed a window or two late.
            const double lag = 2.0 * ToneSynth::kClockWindowSeconds * std::max(0.0, 1.0 / c.speed - 1.0);
            EXPECT_LT(latency, expected + ToneSynth::kBehindTolerance + lag + c.jitter + 0.0005) << "beep at " << t;
        }
        i = j;
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceClock,
                         ::testing::Values(DeviceCase{"Exact", 1.0, 1, 0.0, 0.0, 0.0},
                                           DeviceCase{"Fast", 1.005, 1, 0.0, 0.0, 0.0},
                                           DeviceCase{"Slow", 0.995, 1, 0.0, 0.0, 0.0},
                                           DeviceCase{"DiskDriverPace", 1.0667, 1, 0.0, 0.0, 0.0},
                                           DeviceCase{"Jittery", 1.0003, 1, 0.002, 0.0, 0.0},
                                           DeviceCase{"Bursts", 0.9998, 2, 0.0, 0.0, 0.0},
                                           DeviceCase{"Stall", 1.0, 1, 0.0, 20.0, 0.08}),
                         [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

TEST(ToneSynth, RunStaysWholeAcrossAClockCorrection) {
    // The mapping may move between two tones of a run; the run must not notice.
    const double rate = 48000;
    ToneSynth synth(rate);
    synth.syncClock(0.0);
    const auto spans = run(0.02, {1700, 1000}, 0.5);
    synth.schedule(spans[0].hz, spans[0].start, spans[0].end);
    std::vector<double> y = render(synth, 0.03);
    synth.syncClock(0.03 - 0.02);  // the device now runs 20 ms ahead of the old mapping
    EXPECT_NEAR(synth.sampleAt(0.2), (0.2 + 0.02) * rate, 1.0);
    synth.schedule(spans[1].hz, spans[1].start, spans[1].end);
    const std::vector<double> rest = render(synth, 0.05);
    y.insert(y.end(), rest.begin(), rest.end());
    expectEdgesOf(y, rate, spans);
}

// --- the hand-over queue ---------------------------------------------------------------

double peakOf(const std::vector<double>& y, std::size_t from, std::size_t to) {
    double peak = 0.0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(y[i]));
    return peak;
}

// The volume keys' steps: the wave's peak is the speaker's own times each step's level.
TEST(ToneSynthLevel, EachVolumeStepScalesTheWave) {
    ToneSynth full(48000.0);
    full.schedule(1000.0f, 0.0, 0.5);
    const std::vector<double> reference = render(full, 0.5);
    const double fullPeak = peakOf(reference, 4800, 24000);
    for (int volume = 0; volume <= 100; volume += 10) {
        ToneSynth synth(48000.0);
        synth.setLevel(speakerLevel(volume, false));
        synth.schedule(1000.0f, 0.0, 0.5);
        const std::vector<double> y = render(synth, 0.5);
        EXPECT_NEAR(peakOf(y, 4800, 24000), fullPeak * speakerLevel(volume, false), 1e-6) << "volume " << volume;
    }
    EXPECT_EQ(speakerLevel(70, true), 0.0f);
    EXPECT_GT(speakerLevel(10, false), 0.0f);
    EXPECT_LT(speakerLevel(50, false), speakerLevel(60, false));
}

// A change of level in the middle of a tone moves no sample further from the last than
// the wave's own edges do: no click.
TEST(ToneSynthLevel, AChangeMidToneDoesNotClick) {
    for (const auto& [from, to] : {std::pair{1.0, 0.0}, std::pair{0.0, 1.0}, std::pair{0.16, 0.81}}) {
        ToneSynth synth(48000.0);
        synth.setLevel(from);
        synth.schedule(440.0f, 0.0, 1.0);
        std::vector<double> y = render(synth, 0.3);
        synth.setLevel(to);
        const std::vector<double> after = render(synth, 0.3);
        y.insert(y.end(), after.begin(), after.end());
        const std::size_t change = 14400;
        // The steady wave at the larger level, its edges included.
        ToneSynth steady(48000.0);
        steady.setLevel(std::max(from, to));
        steady.schedule(440.0f, 0.0, 1.0);
        const std::vector<double> reference = render(steady, 0.6);
        const double edge = largestStep(reference, 4800, 28800);
        EXPECT_LE(largestStep(y, change - 480, change + 2400), edge * 1.0001) << from << " to " << to;
        // And the new level is reached within the ramp.
        const double settled = peakOf(y, change + 1920, change + 14400);
        EXPECT_NEAR(settled, peakOf(reference, 4800, 28800) * (to / std::max(from, to)), 1e-6) << from << " to " << to;
    }
}

TEST(ToneQueue, KeepsOrderAndRefusesWhenFull) {
    ToneQueue queue;
    for (std::size_t i = 0; i < ToneQueue::kCapacity; ++i) {
        ASSERT_TRUE(queue.push({static_cast<float>(i), static_cast<double>(i), i + 1.0}));
    }
    EXPECT_FALSE(queue.push({1, 2, 3}));
    ToneEvent e;
    for (std::size_t i = 0; i < ToneQueue::kCapacity; ++i) {
        ASSERT_TRUE(queue.pop(e));
        EXPECT_EQ(e.frequencyHz, static_cast<float>(i));
        EXPECT_EQ(e.end, i + 1.0);
    }
    EXPECT_FALSE(queue.pop(e));
    EXPECT_TRUE(queue.push({5, 6, 7}));
}

TEST(ToneQueue, PassesEveryToneBetweenThreadsInOrder) {
    ToneQueue queue;
    constexpr int kTones = 200000;
    std::thread producer([&] {
        for (int i = 0; i < kTones;) {
            if (queue.push({static_cast<float>(i % 1000), static_cast<double>(i), i + 0.5})) ++i;
            else std::this_thread::yield();
        }
    });
    int expected = 0;
    ToneEvent e;
    while (expected < kTones) {
        if (!queue.pop(e)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(e.start, static_cast<double>(expected));
        ASSERT_EQ(e.end, expected + 0.5);
        ASSERT_EQ(e.frequencyHz, static_cast<float>(expected % 1000));
        ++expected;
    }
    producer.join();
}

}  // namespace
}  // namespace tarven
