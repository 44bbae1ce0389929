#pragma once
#include <memory>

namespace tarven {

// The PC speaker on the default audio device. Times are seconds on steadySeconds().
//
// The game thread hands tones over through a lock-free queue; the device's callback
// takes them, maps their times onto its sample timeline a fixed margin ahead (one
// device buffer plus a few milliseconds, so that a tone asked for just after a callback
// still starts on time) and renders them: a ToneStream, as on every backend.
class SdlAudio {
public:
    SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;
    ~SdlAudio();

    // Opens the default device; false when there is none, and the game plays silent.
    bool open();
    // Releases the device; safe to call when closed.
    void close();
    // A square wave from `start` to `end`; a tone starting where the last one ended
    // follows it without a gap. Never blocks; does nothing while closed.
    void scheduleTone(float frequencyHz, double start, double end);
    // How loud, 0 to 1 (speakerLevel); kept while closed, for the device opened next.
    void setLevel(float level);

private:
    struct Device;
    std::unique_ptr<Device> device_;
    float level_ = 1.0f;
};

}  // namespace tarven
