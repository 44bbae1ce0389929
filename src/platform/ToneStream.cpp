#include "platform/ToneStream.h"

#include <algorithm>

namespace tarven {

float speakerLevel(int volume, bool mute) {
    if (mute) return 0.0f;
    // Loudness follows the square of the amplitude closely enough that even steps of the
    // volume sound even.
    const float share = static_cast<float>(std::clamp(volume, kLeastVolume, kMostVolume)) / static_cast<float>(kMostVolume);
    return share * share;
}

void ToneStream::takeTones(double now) {
    synth_.syncClock(now - margin_);
    synth_.setLevel(level_.load(std::memory_order_relaxed));
    ToneEvent tone;
    while (queue_.pop(tone)) synth_.schedule(tone);
}

void ToneStream::render(std::int16_t* out, std::size_t frames, double now) {
    takeTones(now);
    synth_.render(out, frames);
}

void ToneStream::render(float* out, std::size_t frames, double now) {
    takeTones(now);
    synth_.render(out, frames);
}

}  // namespace tarven
