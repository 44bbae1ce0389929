#include "platform/ToneStream.h"

namespace tarven {

void ToneStream::takeTones(double now) {
    synth_.syncClock(now - margin_);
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
