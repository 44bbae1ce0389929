#include "desktop/VideoStart.h"

#include <SDL.h>

namespace tarven {

bool startVideo(std::string& reasons) {
    // Stop signals are the game's own (StopSignals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Tarven");
    // The window surface, when used, is X11's shared memory image as it is; SDL would
    // otherwise open a test OpenGL context to decide.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        reasons = SDL_GetError();
        return false;
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        std::string reason;
        // Without a runtime directory libwayland cannot connect, and would say so on
        // stderr itself.
        const char* waylandDisplay = SDL_getenv("WAYLAND_DISPLAY");
        if (driver == "wayland" && SDL_getenv("XDG_RUNTIME_DIR") == nullptr &&
            (waylandDisplay == nullptr || waylandDisplay[0] != '/')) {
            reason = "XDG_RUNTIME_DIR is not set";
        } else {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
            const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
            if (started) return true;
            reason = SDL_GetError();
            if (driver == "x11" && SDL_getenv("DISPLAY") == nullptr) reason += ", DISPLAY is not set";
        }
        reasons += (reasons.empty() ? "" : "; ") + driver + ": " + reason;
    }
    if (reasons.empty()) reasons = "SDL has no video driver for a display";
    return false;
}

}  // namespace tarven
