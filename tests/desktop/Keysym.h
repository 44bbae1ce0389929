#pragma once
#include <SDL.h>

namespace tarven {

// A key going down as SDL tells of it.
inline SDL_Keysym keysym(SDL_Scancode code, SDL_Keycode sym, int mod = KMOD_NONE) {
    SDL_Keysym key{};
    key.scancode = code;
    key.sym = sym;
    key.mod = static_cast<Uint16>(mod);
    return key;
}

}  // namespace tarven
