/*
 * Takes the X11 socket from an SDL window and polls it directly, with an Xlib function loaded at
 * run time to look into the library's own queue. Until attach() finds such a connection, wait()
 * returns false at once without sleeping and holdsEvents() returns true. holdsEvents() is to be
 * asked before wait(), because events already read no longer wake the poll.
 */
#include "desktop/WindowConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(__unix__)
#include <poll.h>
#endif

namespace tarven {

void WindowConnection::attach(SDL_Window* window) {
    descriptor_ = -1;
    display_ = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11) && defined(__unix__)
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the structure, so it must be set before the call.
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        descriptor_ = ConnectionNumber(info.info.x11.display);
        display_ = info.info.x11.display;
        // SDL loaded Xlib itself, at run time; the game links none of it.
        if (void* xlib = SDL_LoadObject("libX11.so.6")) {
            eventsQueued_ = SDL_LoadFunction(xlib, "XEventsQueued");
        }
    }
#else
    (void)window;
#endif
}

bool WindowConnection::wait(int milliseconds) const {
#if defined(__unix__)
    if (descriptor_ < 0) return false;
    pollfd connection{descriptor_, POLLIN, 0};
    return poll(&connection, 1, milliseconds) != 0;
#else
    (void)milliseconds;
    return false;
#endif
}

bool WindowConnection::holdsEvents() const {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(__unix__)
    // QueuedAlready neither reads nor flushes: no system call.
    if (display_ == nullptr || eventsQueued_ == nullptr) return true;
    using EventsQueued = int (*)(Display*, int);
    return reinterpret_cast<EventsQueued>(eventsQueued_)(static_cast<Display*>(display_), QueuedAlready) > 0;
#else
    return true;
#endif
}

}  // namespace tarven
