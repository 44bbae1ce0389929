#pragma once

namespace tarven {

// The PC speaker on the default audio device. Times are seconds on steadySeconds().
class SdlAudio {
public:
    SdlAudio() = default;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio();

    // Opens the default device; false when there is none, and the game plays silent.
    bool open();
    void close();
    // A square wave from `start` to `end`; a tone starting where the last one ended
    // follows it without a gap.
    void scheduleTone(float frequencyHz, double start, double end);
};

}  // namespace tarven
