#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/Overlay.h"
#include "platform/ReplayScrub.h"

namespace tarven {

// A keydown event as the browser reports it: KeyboardEvent.code names the physical key,
// KeyboardEvent.key what it types with the modifiers held (or its name, "ArrowUp").
struct BrowserKey {
    std::string_view code;
    std::string_view key;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
};

// The HID usage of a KeyboardEvent.code name; 0 for names the PC keyboard has no key for.
int hidUsage(std::string_view code);

// The key as the desktop game reads it (pcKey in PcKeys.h). The browser says nothing of
// Caps Lock and Num Lock, but what the key types tells: an upper-case letter without Shift
// is Caps Lock, a keypad key that types its digit is Num Lock (or Shift turning it round).
std::string pcKey(const BrowserKey& key);

// Alt+Enter and F11: fullscreen, never seen by the game.
bool isFullscreenToggle(const BrowserKey& key);

// Whether the browser's own action for the key is stopped, so that Space does not scroll,
// '/' and "'" do not open quick find, Tab does not move the focus and Backspace does not
// go back. Keys with Ctrl or Meta (reload, copy, close the tab, the system's shortcuts)
// and the function keys but F11 (developer tools, reload) keep theirs: the game reads
// none of them.
bool keepFromBrowser(const BrowserKey& key);

// In the open overlay, as on the desktop: the arrows and Enter (or Space) work the menu,
// Escape closes it, Tab and 1 to 4 turn the keys' page. None: a key the menu has no use for.
std::optional<OverlayKey> overlayKeyOf(const BrowserKey& key);
// While a replay plays, as on the desktop: Space, + and - (either keyboard's), the arrows,
// Page Up and Down, Home and End. None: a key the replay ignores.
std::optional<ReplayKey> replayKeyOf(const BrowserKey& key);

}  // namespace tarven
