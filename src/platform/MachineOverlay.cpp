/*
 * Routes keys, pad buttons and the pointer to the open menu or, while it is closed, to a replay's
 * scrubber, and picks the text drawn over the picture. An empty optional leaves the input to the
 * game, while OverlayRequest::None means it was used up with nothing to carry out. Opening,
 * closing, menu presses and scrubbing raise one shared flag that tells the machine to draw again.
 */
#include "platform/MachineOverlay.h"

#include "platform/PadOverlay.h"

namespace tarven {

void MachineOverlay::setMenu(OverlayMenu* menu) {
    // Keeps the rule that an open overlay has a menu: key() and click() use menu_ unchecked once
    // open_ is true.
    if (menu != menu_ && open_) close();
    menu_ = menu;
}

void MachineOverlay::setScrubber(ReplayScrubber* scrubber) {
    scrubber_ = scrubber;
    // An Escape from the previous replay would otherwise keep replayHeld() false throughout this
    // one.
    replayEscape_ = false;
    changed_ = true;
}

void MachineOverlay::toggle() { open_ ? close() : open(); }

void MachineOverlay::open() {
    if (menu_ == nullptr || open_) return;
    menu_->opened();
    open_ = true;
    // The hint has been heard: it is not needed again.
    hintHeard_ = true;
    hint_.clear();
    changed_ = true;
}

void MachineOverlay::close() {
    open_ = false;
    changed_ = true;
}

OverlayRequest MachineOverlay::carryOut(OverlayRequest request) {
    changed_ = true;
    // The menu's ways out close it first: the game it ends, or the program, is shown no more under it.
    if (request == OverlayRequest::Close || request == OverlayRequest::EndGame || request == OverlayRequest::Quit) close();
    return request;
}

std::optional<OverlayRequest> MachineOverlay::key(std::optional<OverlayKey> pressed) {
    if (!open_) return std::nullopt;
    // Over a game that goes on, the game's keys are its own.
    if (!menu_->holdsGame() && (!pressed || !takenOverRunningGame(*pressed))) return std::nullopt;
    return pressed ? carryOut(menu_->press(*pressed)) : OverlayRequest::None;  // no key reaches the game meanwhile
}

std::optional<OverlayRequest> MachineOverlay::padKey(const std::string& key) {
    if (isPadStart(key) && menu_ != nullptr) {
        toggle();
        return OverlayRequest::None;
    }
    const std::optional<OverlayKey> pressed = overlayKeyOfPad(key);
    if (open_ && pressed && (menu_->holdsGame() || takenOverRunningGame(*pressed))) {
        return carryOut(menu_->press(*pressed));
    }
    // Buttons the menu has no use for are swallowed too while it holds the game.
    if (holdsGame()) return OverlayRequest::None;
    return std::nullopt;
}

bool MachineOverlay::replayKey(std::optional<ReplayKey> pressed, bool escape) {
    if (scrubber_ == nullptr || open_) return false;
    // Noted but not claimed: Escape alone still returns false, and the replay no longer counts as
    // held until the next setScrubber().
    if (escape) replayEscape_ = true;
    if (!pressed) return false;
    scrubber_->press(*pressed);
    changed_ = true;
    return true;
}

void MachineOverlay::pointerMoved(PixelRect area, int x, int y, const MachineState& machine) {
    if (!open_) return;
    // Drawn again only when the pointer moved to another item.
    const OverlayText before = menu_->text(machine);
    menu_->hover(overlayRowAt(area, x, y));
    if (menu_->text(machine) != before) changed_ = true;
}

std::optional<OverlayRequest> MachineOverlay::click(PixelRect area, int x, int y) {
    if (open_) return carryOut(menu_->click(overlayRowAt(area, x, y)));
    if (scrubber_ == nullptr) return std::nullopt;
    // Only the bottom text row counts: in a 640 x 400 area at 0, 0 that is y from 384, and x = 320
    // gives (160.25 - 4) / 312, about 0.5.
    const std::optional<double> at = timelineFractionAt(area, x, y);
    if (!at) return std::nullopt;
    scrubber_->jumpToFraction(*at);
    changed_ = true;
    return OverlayRequest::None;
}

bool MachineOverlay::showHint(const std::string& text, double until) {
    if (hintHeard_) return false;
    hint_ = text;
    hintEnds_ = until;
    changed_ = true;
    return true;
}

bool MachineOverlay::hintEnded(double now) {
    if (hint_.empty() || now < hintEnds_) return false;
    hint_.clear();
    changed_ = true;
    return true;
}

OverlayText MachineOverlay::text(const MachineState& machine, double now) const {
    if (open_ && menu_ != nullptr) return menu_->text(machine);
    // An expired hint stays stored until hintEnded() clears it, so its time is checked here as
    // well.
    OverlayText text = overlayLines(notice_, hintShowing(now) ? hint_ : std::string());
    if (scrubber_ != nullptr) text.timeline = scrubber_->timeline();
    return text;
}

}  // namespace tarven
