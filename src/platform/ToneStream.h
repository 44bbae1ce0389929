#pragma once
#include <cstddef>
#include <atomic>
#include <cstdint>

#include "platform/ToneSynth.h"

namespace tarven {

// The speaker as an audio device's callback plays it, the same on every backend.
//
// The game hands tones over (from its own thread, if it has one); each callback takes
// them and renders its buffer as the stretch of time that begins `margin` before the
// clock reading it is given. With a margin of at least one buffer, every tone asked for
// since the last callback still lies ahead of what is rendered, so it starts on time.
class ToneStream {
public:
    ToneStream(double sampleRate, double marginSeconds) : synth_(sampleRate), margin_(marginSeconds) {}

    // The game's side: never blocks; a tone that finds the queue full is dropped.
    void schedule(const ToneEvent& tone) { queue_.push(tone); }
    // How loud, 0 to 1; the device's side follows it smoothly.
    void setLevel(float level) { level_.store(level, std::memory_order_relaxed); }

    // The device's side: the next `frames` samples, `now` being the clock of the tones.
    void render(std::int16_t* out, std::size_t frames, double now);
    void render(float* out, std::size_t frames, double now);

    double margin() const { return margin_; }

private:
    void takeTones(double now);

    ToneSynth synth_;
    ToneQueue queue_;
    double margin_;
    std::atomic<float> level_{1.0f};
};

// The volume's scale, the settings' and the keys': silent to full.
constexpr int kLeastVolume = 0;
constexpr int kMostVolume = 100;
// One press of a volume key, or of the menu's volume entries, moves this much on it.
constexpr int kVolumeStep = 10;
// The speaker's level for a volume on that scale.
float speakerLevel(int volume, bool mute);

}  // namespace tarven
