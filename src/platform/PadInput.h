#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/PadButtons.h"

namespace tarven {

// One gamepad as the keys the game reads, for the slot it sits in: a button going down is
// its key; a direction held (on the D-pad or the left stick) repeats as a held key does;
// Back held for a second is Escape. Pure timing, fed by a backend's pad events, so that
// it can be checked without a pad.
class PadInput {
public:
    static constexpr double kRepeatDelay = 0.5;      // seconds, as a keyboard's
    static constexpr double kRepeatInterval = 1.0 / 30.0;
    static constexpr double kBackHold = 1.0;
    // The stick counts as a direction past this deflection and lets go below the second.
    static constexpr float kStickOn = 0.5f;
    static constexpr float kStickOff = 0.35f;

    explicit PadInput(PadSlot slot) : slot_(slot) {}
    PadSlot slot() const { return slot_; }

    // Each appends the keys pressed to `keys`.
    void button(PadButton button, bool down, double now, std::vector<std::string>& keys);
    // The left stick, each axis from -1 (left, up) to 1.
    void stick(float x, float y, double now, std::vector<std::string>& keys);
    // The repeats and the held Back that fell due by `now`.
    void tick(double now, std::vector<std::string>& keys);
    // When tick next has something to do; a large number when nothing is held.
    double nextDue() const;

private:
    static constexpr int kDirections = 4;  // PadButton::Up .. PadButton::Right
    struct Held {
        bool button = false;  // on the D-pad
        bool stick = false;   // on the stick
        double nextRepeat = 0.0;
    };
    void setHeld(int direction, bool button, bool stick, double now, std::vector<std::string>& keys);
    bool stickHolds(float value, float sign, bool holding) const;

    PadSlot slot_;
    std::array<Held, kDirections> held_{};
    bool backDown_ = false;
    double escapeAt_ = 0.0;
};

}  // namespace tarven
