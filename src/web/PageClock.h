#pragma once

namespace tarven {

// The game's clock in a page: the page's own clock, stopped while the page is hidden.
//
// A browser slows a hidden page's timers to about one a second; the game would stutter
// along at that pace and, back in front, make up for the lost time in a burst. Instead
// the game stands still while hidden and goes on where it was: the time away never
// reaches its pacing or its tones.
class PageClock {
public:
    // Game seconds at the page's time `page` (seconds).
    double now(double page) const { return (hidden() ? hiddenAt_ : page) - away_; }

    void hide(double page);
    void show(double page);
    bool hidden() const { return hidden_; }

private:
    double away_ = 0.0;      // page seconds spent hidden so far
    double hiddenAt_ = 0.0;
    bool hidden_ = false;
};

}  // namespace tarven
