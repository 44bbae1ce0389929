#pragma once
#include <string>
#include <vector>

namespace tarven {

// What the keys do while a replay plays: the machine reads them from its own keys (they
// never reach the game) and hands them to the replay's scrubber.
enum class ReplayKey { PauseResume, Faster, Slower, NextShot, PreviousShot, NextShop, PreviousShop, Start, End };

// Where a replay stands, for the machine's timeline at the foot of the picture: fractions
// of the whole game, from 0 to 1.
struct ReplayTimeline {
    double at = 0.0;
    std::vector<double> shops;  // a mark at each shop visit
    bool operator==(const ReplayTimeline&) const = default;
};

// A replay that can be paused, sped up and sent to another point of its game, as the
// machine drives it. Every call comes from the program's thread, from the machine's wait.
class ReplayScrubber {
public:
    virtual ~ReplayScrubber() = default;
    virtual void press(ReplayKey key) = 0;
    // A click or a tap on the timeline, at `fraction` of its length.
    virtual void jumpToFraction(double fraction) = 0;
    // Paused and going nowhere: the machine holds the game in its wait, the picture still.
    virtual bool holding() const = 0;
    virtual ReplayTimeline timeline() const = 0;
};

}  // namespace tarven
