#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/PadInput.h"

namespace tarven {

// The page's two gamepads, as the Gamepad API shows them at each of the display's frames
// (page/tarven-pads.js): a button going down or up, the left stick, the repeats that fell
// due, made into the keys the desktop's pads give (platform/PadButtons.h).
class PagePads {
public:
    void button(PadSlot slot, PadButton button, bool down, double seconds);
    void stick(PadSlot slot, float x, float y, double seconds);
    void tick(double seconds);
    // The keys pressed since the last call, in order.
    std::vector<std::string> take();

private:
    PadInput& pad(PadSlot slot) { return pads_[slot == PadSlot::First ? 0 : 1]; }

    std::array<PadInput, 2> pads_{PadInput(PadSlot::First), PadInput(PadSlot::Second)};
    std::vector<std::string> keys_;
};

}  // namespace tarven
