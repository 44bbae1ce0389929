#include "desktop/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/ToneStream.h"
#include "platform/SteadyClock.h"

namespace tarven {

namespace {

// 256 frames at 48 kHz is 5.3 ms a buffer: with the device's usual two buffers queued
// and the scheduling margin, a tone sounds about 20 ms after the game asks for it.
constexpr int kRequestedRate = 48000;
constexpr Uint16 kRequestedFrames = 256;
// Beyond one buffer, the margin covers a callback that comes a little early and the
// game's wait for a tone's end overrunning by a scheduler slice.
constexpr double kExtraMarginSeconds = 0.004;

}  // namespace

struct SdlAudio::Device {
    SDL_AudioDeviceID id = 0;
    bool startedSubsystem = false;
    int channels = 1;
    double rate = 0.0;
    std::optional<ToneStream> stream;  // made once the device's rate is known
    std::array<std::int16_t, 512> mono{};

    static void SDLCALL fill(void* userdata, Uint8* stream, int length);
};

// The audio thread: never waits on the game, allocates nothing.
void SDLCALL SdlAudio::Device::fill(void* userdata, Uint8* stream, int length) {
    Device& d = *static_cast<Device*>(userdata);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    const auto frames = static_cast<std::size_t>(length) / (sizeof(std::int16_t) * static_cast<std::size_t>(d.channels));
    if (!d.stream) {
        std::fill(out, out + frames * static_cast<std::size_t>(d.channels), std::int16_t{0});
        return;
    }
    const double now = steadySeconds();
    if (d.channels == 1) {
        d.stream->render(out, frames, now);
        return;
    }
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, d.mono.size());
        d.stream->render(d.mono.data(), n, now + static_cast<double>(done) / d.rate);
        for (std::size_t i = 0; i < n; ++i) std::fill_n(out + (done + i) * static_cast<std::size_t>(d.channels), d.channels, d.mono[i]);
        done += n;
    }
}

SdlAudio::SdlAudio() = default;
SdlAudio::~SdlAudio() { close(); }

bool SdlAudio::open() {
    if (device_) return true;
    auto device = std::make_unique<Device>();
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        device->startedSubsystem = true;
    }
    SDL_AudioSpec want{};
    want.freq = kRequestedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kRequestedFrames;
    want.callback = &Device::fill;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // The rate, channels and buffer size may be the device's own; the samples stay
    // 16-bit, converted by SDL if the device wants another format.
    device->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                     SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                         SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device->id == 0 || have.freq <= 0 || have.channels == 0) {
        if (device->id != 0) SDL_CloseAudioDevice(device->id);
        if (device->startedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device->channels = have.channels;
    device->rate = have.freq;
    // The callback is still paused.
    device->stream.emplace(static_cast<double>(have.freq), static_cast<double>(have.samples) / have.freq + kExtraMarginSeconds);
    device->stream->setLevel(level_);
    device_ = std::move(device);
    SDL_PauseAudioDevice(device_->id, 0);
    return true;
}

void SdlAudio::close() {
    if (!device_) return;
    SDL_CloseAudioDevice(device_->id);  // returns once the callback has stopped for good
    if (device_->startedSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_.reset();
}

void SdlAudio::setLevel(float level) {
    level_ = level;
    if (device_) device_->stream->setLevel(level);
}

void SdlAudio::scheduleTone(float frequencyHz, double start, double end) {
    if (device_) device_->stream->schedule({frequencyHz, start, end});
}

}  // namespace tarven
