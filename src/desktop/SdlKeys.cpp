#include "desktop/SdlKeys.h"

#include "platform/PcKeys.h"

namespace tarven {

// SDL's scancodes are HID usages, and a key's symbol is the unshifted character the
// layout puts on it.
std::string pcKey(const SDL_Keysym& key) {
    KeyDown down;
    down.usage = key.scancode;
    if (key.sym >= 0x21 && key.sym <= 0x7E) down.layoutChar = static_cast<char>(key.sym);
    down.shift = (key.mod & KMOD_SHIFT) != 0;
    down.ctrl = (key.mod & KMOD_CTRL) != 0;
    down.alt = (key.mod & KMOD_ALT) != 0;
    down.capsLock = (key.mod & KMOD_CAPS) != 0;
    down.numLock = (key.mod & KMOD_NUM) != 0;
    return pcKey(down);
}

bool isFullscreenToggle(const SDL_Keysym& key) { return isFullscreenToggle(key.scancode, (key.mod & KMOD_ALT) != 0); }

}  // namespace tarven
