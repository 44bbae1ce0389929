#pragma once

struct SDL_Window;

namespace tarven {

// Waits for the window system's connection itself, where there is one to wait on: on
// X11 a wait through SDL costs a dozen system calls, a poll of the socket one, and the
// game waits between every pass. Xlib's types stay in WindowConnection.cpp.
class WindowConnection {
public:
    // Finds the connection of the window's display; without one, wait() is never true.
    void attach(SDL_Window* window);
    bool usable() const { return descriptor_ >= 0; }
    // Blocks until the connection has data to read or `milliseconds` have passed; true
    // when there is data (or a signal cut the wait short).
    bool wait(int milliseconds) const;
    // Whether the connection's library already holds events read along with a reply:
    // they are not on the connection any more, so waiting on it would miss them.
    bool holdsEvents() const;

private:
    int descriptor_ = -1;
    void* display_ = nullptr;
    void* eventsQueued_ = nullptr;  // Xlib's XEventsQueued
};

}  // namespace tarven
