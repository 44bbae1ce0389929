/*
 * Hands each pad event to its slot's PadInput, with one key list shared by both pads until take()
 * collects it.
 */
#include "web/PagePads.h"

#include <utility>

namespace tarven {

void PagePads::button(PadSlot slot, PadButton button, bool down, double seconds) {
    pad(slot).button(button, down, seconds, keys_);
}

void PagePads::stick(PadSlot slot, float x, float y, double seconds) { pad(slot).stick(x, y, seconds, keys_); }

void PagePads::tick(double seconds) {
    for (PadInput& pad : pads_) pad.tick(seconds, keys_);
}

// The exchange leaves keys_ empty, so no key is handed out twice.
std::vector<std::string> PagePads::take() { return std::exchange(keys_, {}); }

}  // namespace tarven
