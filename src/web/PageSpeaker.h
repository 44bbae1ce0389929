#pragma once
#include <optional>
#include <vector>

#include "platform/ToneStream.h"

namespace tarven {

// The page's speaker: the game's tones made into samples here, for the page's audio node
// to play, at the level of the volume and mute the menu sets.
class PageSpeaker {
public:
    // The page's audio node started, taking `bufferFrames` samples at a time: where they
    // will be. None for a rate or a size of no use.
    float* start(double sampleRate, int bufferFrames);
    // The next `frames` samples at the game time `now`; none before start().
    float* render(int frames, double now);
    // A speaker tone on the game clock; dropped until the page's sound has started.
    void schedule(const ToneEvent& tone);
    // The volume is held to its range.
    void setVolume(int volume, bool mute);
    int volume() const { return volume_; }
    bool mute() const { return mute_; }

private:
    std::optional<ToneStream> stream_;
    std::vector<float> samples_;
    int volume_ = kMostVolume;
    bool mute_ = false;
};

}  // namespace tarven
