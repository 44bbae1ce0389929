#include "platform/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarven {

namespace {

// A tone starting within this of the previous end belongs to the same run.
constexpr double kJoinSeconds = 1.0e-7;
// The edge kernel is cut where the Gaussian has fallen below 1e-9 of its height.
constexpr double kKernelSigmas = 6.0;

double normalCdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

double fractionalPart(double x) { return x - std::floor(x); }

}  // namespace

bool ToneQueue::push(const ToneEvent& tone) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) == kCapacity) return false;
    slots_[tail % kCapacity] = tone;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
}

bool ToneQueue::pop(ToneEvent& tone) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head == tail_.load(std::memory_order_acquire)) return false;
    tone = slots_[head % kCapacity];
    head_.store(head + 1, std::memory_order_release);
    return true;
}

ToneSynth::ToneSynth(double sampleRate)
    : rate_(std::isfinite(sampleRate) ? std::clamp(sampleRate, 8000.0, 768000.0) : 48000.0) {
    // A Gaussian's response is exp(-2 pi^2 sigma^2 f^2): -3 dB at the corner. At low
    // rates the corner moves down so that the Nyquist frequency stays far in its tail.
    const double corner = std::min(kLowPassHz, rate_ / 10.0);
    const double sigma = std::sqrt(std::numbers::ln2) / (2.0 * std::numbers::pi * corner) * rate_;
    reach_ = static_cast<int>(std::ceil(kKernelSigmas * sigma)) + 1;
    taps_ = 2 * reach_;

    // Row p holds the increments of a unit step at p / kPhases past a sample: tap i adds
    // to sample floor(at) - reach_ + 1 + i. Each row sums to exactly 1 (up to rounding),
    // so the level after a run of steps is their sum, with no creeping offset.
    kernel_.assign(static_cast<std::size_t>((kPhases + 1) * taps_), 0.0);
    std::vector<double> cdf(static_cast<std::size_t>(taps_ + 1));
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = static_cast<double>(p) / kPhases;
        for (int j = -reach_; j <= reach_; ++j) cdf[static_cast<std::size_t>(j + reach_)] = normalCdf((j - frac) / sigma);
        const double total = cdf.back() - cdf.front();
        for (int i = 0; i < taps_; ++i) {
            kernel_[static_cast<std::size_t>(p * taps_ + i)] =
                (cdf[static_cast<std::size_t>(i + 1)] - cdf[static_cast<std::size_t>(i)]) / total;
        }
    }

    std::size_t size = 1;
    while (size < kChunk + 2 * static_cast<std::size_t>(taps_) + 4) size *= 2;
    delta_.assign(size, 0.0);
    deltaMask_ = size - 1;

    const double rc = 1.0 / (2.0 * std::numbers::pi * kHighPassHz);
    hpCoefficient_ = rc / (rc + 1.0 / rate_);

    // A step at the frontier only touches samples not yet rendered.
    frontier_ = reach_;
    gainStep_ = 1.0 / (kLevelRampSeconds * rate_);
}

void ToneSynth::setLevel(double level) {
    if (!std::isfinite(level)) return;
    gainTarget_ = std::clamp(level, 0.0, 1.0);
}

void ToneSynth::syncClock(double seconds) {
    if (!std::isfinite(seconds)) return;
    const double reading = seconds - static_cast<double>(position_) / rate_;
    if (!synced_) {
        synced_ = true;
        offset_ = windowMin_ = previousWindowMin_ = reading;
        windowStart_ = position_;
        return;
    }
    if (static_cast<double>(position_ - windowStart_) >= kClockWindowSeconds * rate_) {
        previousWindowMin_ = windowMin_;
        windowMin_ = reading;
        windowStart_ = position_;
    } else {
        windowMin_ = std::min(windowMin_, reading);
    }
    // The earliest reading is the device at its most demanding: a mapping on it leaves
    // every later callback at least as much margin.
    const double target = std::min(windowMin_, previousWindowMin_);
    if (target < offset_ - kAheadTolerance || target > offset_ + kBehindTolerance) offset_ = target;
}

void ToneSynth::schedule(float frequencyHz, double start, double end) {
    if (!std::isfinite(frequencyHz) || !(frequencyHz > 0.0f) || !std::isfinite(start) || !std::isfinite(end) ||
        !(end > start) || pending_ == kMaxPending) {
        return;
    }
    const double length = (end - start) * rate_;
    const bool joins = haveLast_ && std::abs(start - lastEndTime_) <= kJoinSeconds;
    double from = joins ? lastEndSample_ : sampleAt(start);
    if (haveLast_) from = std::max(from, lastEndSample_);  // never over the tone before
    from = std::max(from, frontier_);                       // too late: as soon as possible
    const Tone tone{from, from + length, static_cast<double>(frequencyHz) / rate_};
    tones_[(first_ + pending_) % kMaxPending] = tone;
    ++pending_;
    haveLast_ = true;
    lastEndTime_ = end;
    lastEndSample_ = tone.end;
}

bool ToneSynth::skipSilence(std::size_t frames) {
    if (!idle()) return false;
    gain_ = gainTarget_;  // silence sounds the same at every level
    // Nothing is pending in the delta buffer and the filters rest at zero: the samples
    // would all be 0, and the audio thread wakes for them hundreds of times a second.
    const auto next = position_ + static_cast<std::int64_t>(frames);
    frontier_ = std::max(frontier_, static_cast<double>(next) + reach_);
    position_ = next;
    return true;
}

void ToneSynth::render(float* out, std::size_t frames) {
    if (skipSilence(frames)) {
        std::fill_n(out, frames, 0.0f);
        return;
    }
    double buffer[kChunk];
    while (frames > 0) {
        const std::size_t n = std::min(frames, kChunk);
        renderChunk(buffer, n);
        for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(buffer[i]);
        out += n;
        frames -= n;
    }
}

void ToneSynth::render(std::int16_t* out, std::size_t frames) {
    if (skipSilence(frames)) {
        std::fill_n(out, frames, std::int16_t{0});
        return;
    }
    double buffer[kChunk];
    while (frames > 0) {
        const std::size_t n = std::min(frames, kChunk);
        renderChunk(buffer, n);
        for (std::size_t i = 0; i < n; ++i) {
            out[i] = static_cast<std::int16_t>(std::lround(std::clamp(buffer[i], -1.0, 1.0) * 32767.0));
        }
        out += n;
        frames -= n;
    }
}

void ToneSynth::renderChunk(double* out, std::size_t frames) {
    emitUntil(static_cast<double>(position_) + static_cast<double>(frames) + reach_);
    for (std::size_t i = 0; i < frames; ++i) {
        double& increment = delta_[static_cast<std::size_t>(position_ + static_cast<std::int64_t>(i)) & deltaMask_];
        integrator_ += increment;
        increment = 0.0;
        hp_ = hpCoefficient_ * (hp_ + integrator_ - hpIn_);
        hpIn_ = integrator_;
        if (std::abs(hp_) < 1.0e-15) hp_ = 0.0;  // no denormals in the long silences
        if (gain_ != gainTarget_) {
            gain_ = gain_ < gainTarget_ ? std::min(gain_ + gainStep_, gainTarget_) : std::max(gain_ - gainStep_, gainTarget_);
        }
        out[i] = hp_ * gain_;
    }
    position_ += static_cast<std::int64_t>(frames);
    if (!sounding_ && level_ == 0.0 && static_cast<double>(position_) > lastReach_) {
        integrator_ = 0.0;  // the steps have summed to zero; drop the rounding dust
        hpIn_ = 0.0;
    }
}

void ToneSynth::emitUntil(double horizon) {
    while (pending_ > 0) {
        const Tone tone = tones_[first_];
        if (!sounding_) {
            if (tone.start >= horizon) break;
            beginTone(tone, false);
        }
        // Each edge is placed from the tone's start, so that no error piles up.
        for (;;) {
            const double at = tone.start + (0.5 * static_cast<double>(nextEdge_) - phaseAtStart_) / tone.cyclesPerSample;
            if (at >= tone.end || at >= horizon) break;
            const double target = nextEdge_ % 2 == 0 ? kAmplitude : -kAmplitude;
            addStep(at, target - level_);
            level_ = target;
            ++nextEdge_;
        }
        if (tone.end >= horizon) break;

        first_ = (first_ + 1) % kMaxPending;
        --pending_;
        if (pending_ > 0 && tones_[first_].start == tone.end) {
            phaseAtStart_ = fractionalPart(phaseAtStart_ + (tone.end - tone.start) * tone.cyclesPerSample);
            beginTone(tones_[first_], true);
        } else {
            if (level_ != 0.0) addStep(tone.end, -level_);
            level_ = 0.0;
            sounding_ = false;
        }
    }
    frontier_ = std::max(frontier_, horizon);
}

void ToneSynth::beginTone(const Tone& tone, bool joined) {
    // A fresh tone rises from rest at phase 0; a joined one goes on at the level its
    // phase calls for, which is the level it already has unless an edge falls on the join.
    if (!joined) phaseAtStart_ = 0.0;
    const double target = phaseAtStart_ < 0.5 ? kAmplitude : -kAmplitude;
    if (target != level_) addStep(tone.start, target - level_);
    level_ = target;
    nextEdge_ = static_cast<std::int64_t>(std::floor(2.0 * phaseAtStart_)) + 1;
    sounding_ = true;
}

void ToneSynth::addStep(double at, double height) {
    const double whole = std::floor(at);
    const double row = (at - whole) * kPhases;
    const int phase = std::min(static_cast<int>(row), kPhases - 1);
    const double weight = row - phase;
    const double* lower = &kernel_[static_cast<std::size_t>(phase * taps_)];
    const double* upper = lower + taps_;
    const std::int64_t first = static_cast<std::int64_t>(whole) - reach_ + 1;
    for (int i = 0; i < taps_; ++i) {
        const double share = lower[i] + weight * (upper[i] - lower[i]);
        delta_[static_cast<std::size_t>(first + i) & deltaMask_] += height * share;
    }
    lastReach_ = std::max(lastReach_, static_cast<double>(first + taps_ - 1));
}

}  // namespace tarven
