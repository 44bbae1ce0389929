#pragma once
#include <SDL.h>

#include <string>

namespace tarven {

// An SDL key going down as the PC keyboard BIOS gave it (see pcKey in PcKeys.h).
//
// The character comes from the key symbol and the modifiers, not from text input: an
// input method can hold keys back or compose them, and the game wants every press at
// once.
std::string pcKey(const SDL_Keysym& key);

// Alt+Enter and F11 switch between a window and fullscreen; the game never sees them.
bool isFullscreenToggle(const SDL_Keysym& key);

}  // namespace tarven
