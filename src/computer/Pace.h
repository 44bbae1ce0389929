#pragma once
#include "platform/FramebufferPlatform.h"

namespace tarven {

// How fast the computer's hands are, counted in key polls. Every poll ends one pass of the
// game's loops and passes run kPassesPerSecond a second, so polls are the game's own
// clock; the waits a tone or a burst makes only stretch it, never shrink it.
struct Pace {
    int thinkPolls;        // before the first key of a turn: a shop visit, a side's placement, an aim
    int thinkJitterPolls;  // up to this much more, by chance
    int nextUnitPolls;     // before moving the next unit of a placement
    int tapPolls;          // between two different keys, and before any buy, drop or fire
    int repeatPolls;       // between presses of one movement key, as a held key repeats

    // As a person plays: at most five taps a second, a held key's repeats at most
    // kMaxKeysPerSecond, and a pause of at least kThinkSeconds before a turn.
    static constexpr double kThinkSeconds = 0.8;
    static constexpr double kMaxKeysPerSecond = 20.0;
    static constexpr Pace human() {
        return {polls(kThinkSeconds), polls(0.4), polls(0.4), polls(0.2), polls(1.0 / kMaxKeysPerSecond) + 1};
    }
    // A key at every poll: for measuring how well it plays, not for people to watch.
    static constexpr Pace instant() { return {0, 0, 0, 0, 0}; }

private:
    static constexpr int polls(double seconds) { return static_cast<int>(seconds * kPassesPerSecond); }
};

}  // namespace tarven
