#pragma once
#include <SDL.h>

#include <string>

namespace tarven {

// A key going down as a DOS program would read it from the PC keyboard BIOS: the one
// character it types, or "\0" and its PC (set 1) scan code when it types none. Empty for
// keys the BIOS keeps to itself (Shift, Ctrl, Alt, the locks).
//
// The character comes from the key symbol and the modifiers, not from text input: an
// input method can hold keys back or compose them, and the game wants every press at
// once. The shifted punctuation follows the US layout.
std::string pcKey(const SDL_Keysym& key);

// Alt+Enter and F11 switch between a window and fullscreen; the game never sees them.
bool isFullscreenToggle(const SDL_Keysym& key);

}  // namespace tarven
