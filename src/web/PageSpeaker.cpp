#include "web/PageSpeaker.h"

#include <algorithm>
#include <cstddef>

namespace tarven {

namespace {

// Beyond one buffer, the callbacks of an audio node on the page's own thread come late
// by as much as a busy frame; the margin covers that.
constexpr double kSpeakerExtraMarginSeconds = 0.025;

}  // namespace

float* PageSpeaker::start(double sampleRate, int bufferFrames) {
    if (sampleRate <= 0.0 || bufferFrames <= 0) return nullptr;
    stream_.emplace(sampleRate, bufferFrames / sampleRate + kSpeakerExtraMarginSeconds);
    stream_->setLevel(speakerLevel(volume_, mute_));
    samples_.assign(static_cast<std::size_t>(bufferFrames), 0.0f);
    return samples_.data();
}

float* PageSpeaker::render(int frames, double now) {
    if (!stream_ || frames <= 0) return nullptr;
    if (samples_.size() < static_cast<std::size_t>(frames)) samples_.resize(static_cast<std::size_t>(frames));
    stream_->render(samples_.data(), static_cast<std::size_t>(frames), now);
    return samples_.data();
}

void PageSpeaker::schedule(const ToneEvent& tone) {
    if (stream_) stream_->schedule(tone);
}

void PageSpeaker::setVolume(int volume, bool mute) {
    volume_ = std::clamp(volume, kLeastVolume, kMostVolume);
    mute_ = mute;
    if (stream_) stream_->setLevel(speakerLevel(volume_, mute_));
}

}  // namespace tarven
