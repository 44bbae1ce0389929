/*
 * Turns pad events into key strings appended to the caller's list. Both button and stick feed
 * direction changes through setHeld, which types the first key and sets the time of the first
 * repeat; tick then types later repeats from that shared state, and nextDue reads the same times
 * to say when tick is next needed. The caller supplies `now` in seconds, so all calls must share
 * one clock.
 */
#include "platform/PadInput.h"

#include "platform/PcKeys.h"

#include <algorithm>

namespace tarven {

namespace {

constexpr double kNever = 1.0e300;

}  // namespace

void PadInput::button(PadButton button, bool down, double now, std::vector<std::string>& keys) {
    const int index = static_cast<int>(button);
    if (index < kDirections) {
        setHeld(index, down, held_[static_cast<std::size_t>(index)].stick, now, keys);
        return;
    }
    if (button == PadButton::Back) {
        backDown_ = down;
        // Releasing Back before this time clears backDown_, so a short press types nothing.
        escapeAt_ = now + kBackHold;
        return;
    }
    if (down) keys.push_back(padKey(slot_, button));
}

// Multiplying by sign makes both ends of an axis positive. At y = -0.4, Up gives 0.4: enough to
// stay held (0.35) but not to begin (0.5), so a stick resting near the threshold does not flicker.
bool PadInput::stickHolds(float value, float sign, bool holding) const {
    return value * sign > (holding ? kStickOff : kStickOn);
}

void PadInput::stick(float x, float y, double now, std::vector<std::string>& keys) {
    const auto direction = [](PadButton b) { return static_cast<int>(b); };
    const auto holds = [&](PadButton b, float value, float sign) {
        return stickHolds(value, sign, held_[static_cast<std::size_t>(direction(b))].stick);
    };
    const bool up = holds(PadButton::Up, y, -1.0f), down = holds(PadButton::Down, y, 1.0f);
    const bool left = holds(PadButton::Left, x, -1.0f), right = holds(PadButton::Right, x, 1.0f);
    for (const auto& [b, on] : {std::pair{PadButton::Up, up}, std::pair{PadButton::Down, down},
                                std::pair{PadButton::Left, left}, std::pair{PadButton::Right, right}}) {
        const Held& h = held_[static_cast<std::size_t>(direction(b))];
        // The D-pad's flag is passed back unchanged, so centring the stick cannot release a
        // direction the D-pad still holds.
        setHeld(direction(b), h.button, on, now, keys);
    }
}

void PadInput::setHeld(int direction, bool button, bool stick, double now, std::vector<std::string>& keys) {
    Held& h = held_[static_cast<std::size_t>(direction)];
    const bool wasHeld = h.button || h.stick;
    h.button = button;
    h.stick = stick;
    // A second source joining a held direction neither types again nor restarts the delay.
    if ((button || stick) && !wasHeld) {
        keys.push_back(padKey(slot_, static_cast<PadButton>(direction)));
        h.nextRepeat = now + kRepeatDelay;
    }
}

void PadInput::tick(double now, std::vector<std::string>& keys) {
    for (int d = 0; d < kDirections; ++d) {
        Held& h = held_[static_cast<std::size_t>(d)];
        if (!(h.button || h.stick)) continue;
        // Like a keyboard, a late look gives one repeat, not a burst of them.
        if (now >= h.nextRepeat) {
            keys.push_back(padKey(slot_, static_cast<PadButton>(d)));
            // Counting from the due time keeps the rate steady: due at 0.5 and seen at 0.51, the
            // next is 0.533, not 0.543.
            h.nextRepeat = std::max(h.nextRepeat + kRepeatInterval, now);
        }
    }
    if (backDown_ && now >= escapeAt_) {
        keys.emplace_back(1, kEscapeCharacter);
        backDown_ = false;  // once per hold
    }
}

double PadInput::nextDue() const {
    double due = backDown_ ? escapeAt_ : kNever;
    for (const Held& h : held_) {
        if (h.button || h.stick) due = std::min(due, h.nextRepeat);
    }
    return due;
}

}  // namespace tarven
