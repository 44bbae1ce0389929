#pragma once
#include <optional>
#include <string>
#include <utility>

#include "platform/Overlay.h"
#include "platform/ReplayScrub.h"

namespace tarven {

// What every machine shows over the game and how the player works it, once for the
// window and the page: F1's overlay opening, closing and holding the game, its menu
// worked by keys, pads and the pointer, a replay's scrubbing, and the notice and hint
// over the picture while it is closed. The machine turns its own events into these
// (an OverlayKey, a pad's key, a point of the picture), draws text() and carries out
// what comes back; the overlay closes itself when the menu says so.
//
// While the overlay is open over a menu that holds the game, no key reaches the game and
// the machine holds it in its wait (held()); over one that does not (a network game's
// keys) the game goes on under it and gets every key but those takenOverRunningGame().
class MachineOverlay {
public:
    // What F1 opens; none: F1 does nothing. Another one closes the overlay if it is open.
    void setMenu(OverlayMenu* menu);
    // The replay the keys and the timeline scrub while one plays; none: no replay.
    void setScrubber(ReplayScrubber* scrubber);
    OverlayMenu* menu() const { return menu_; }
    ReplayScrubber* scrubber() const { return scrubber_; }

    bool isOpen() const { return open_; }
    // The overlay is open over a game it holds.
    bool holdsGame() const { return open_ && menu_ != nullptr && menu_->holdsGame(); }
    // A replay paused, and no Escape pressed since to end it.
    bool replayHeld() const { return scrubber_ != nullptr && scrubber_->holding() && !replayEscape_; }
    // The machine holds the game in its wait: no pass runs.
    bool held() const { return holdsGame() || replayHeld(); }

    // F1, a pad's Start or a page's button: the overlay opens (when there is a menu), or closes.
    void toggle();
    void close();

    // A key while the overlay is open, as the machine reads it (none: a key the menu has no
    // use for). What the machine is to carry out; none: the key is the game's.
    std::optional<OverlayRequest> key(std::optional<OverlayKey> pressed);
    // A pad's key (platform/PadButtons.h): Start opens and closes the overlay, the open
    // overlay takes its buttons. None: the key is the game's.
    std::optional<OverlayRequest> padKey(const std::string& key);
    // A replay's key, or Escape (`escape`), which lets a paused replay end; true for those it took.
    bool replayKey(std::optional<ReplayKey> pressed, bool escape);
    // The pointer over a point of the picture, which lies at `area` of the machine's pixels.
    void pointerMoved(PixelRect area, int x, int y, const MachineState& machine);
    // A click or a tap there: the open menu's row, or a point of a replay's timeline.
    // None: neither took it.
    std::optional<OverlayRequest> click(PixelRect area, int x, int y);

    // The standing notice over the picture while the overlay is closed. Empty: none.
    void setNotice(const std::string& text) { notice_ = text; }
    // A line at the foot of the picture until the machine's clock reaches `until`, unless
    // the overlay was opened once already: then never again. False for one not shown.
    bool showHint(const std::string& text, double until);
    bool hintShowing(double now) const { return !hint_.empty() && now < hintEnds_; }
    // True once, at the first call after the hint's time is over.
    bool hintEnded(double now);

    // What to draw over the picture now: the menu while open, else the notice, the hint
    // and a replay's timeline.
    OverlayText text(const MachineState& machine, double now) const;
    // Whether what is drawn over the picture changed since the last call; the machine
    // marks its own changes (a window resized, a sound key).
    bool takeChanged() { return std::exchange(changed_, false); }
    void markChanged() { changed_ = true; }

private:
    void open();
    OverlayRequest carryOut(OverlayRequest request);

    OverlayMenu* menu_ = nullptr;
    ReplayScrubber* scrubber_ = nullptr;
    bool open_ = false;
    bool replayEscape_ = false;
    bool changed_ = false;
    std::string notice_;
    std::string hint_;
    double hintEnds_ = 0.0;
    bool hintHeard_ = false;
};

}  // namespace tarven
