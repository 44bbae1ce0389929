#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/SdlPads.h"
#include "desktop/WindowConnection.h"

union SDL_Event;
struct SDL_Window;

namespace tarven {

// Takes in the window system's events and the gamepads', and waits for them between the
// game's passes as cheaply as the display allows. The gamepads' keys go to `onPadKey`,
// every other event to `onEvent`; either may throw to end the program. Times are seconds
// on steadySeconds().
class EventPump {
public:
    using EventHandler = std::function<void(const SDL_Event&)>;
    using KeyHandler = std::function<void(const std::string&)>;

    EventPump(EventHandler onEvent, KeyHandler onPadKey);

    // Once the window is open: its display's connection, and the gamepads, the first in
    // the second slot when swapped. No gamepads is no error: the keyboard plays.
    void start(SDL_Window* window, bool swapPads);
    // Lets the gamepads go.
    void stop();

    // Hands on the input that waits, then blocks until `until` or the next input,
    // whichever comes first, and never so long that a stop signal would wait.
    void waitForInput(double until);
    // After a frame was shown.
    void framePresented();

private:
    void take(const SDL_Event& event);
    void takeQueuedEvents();
    void takePadKeys();

    EventHandler onEvent_;
    KeyHandler onPadKey_;
    WindowConnection connection_;
    SdlPads pads_;
    std::vector<std::string> padKeys_;
    double lastLook_ = -1.0;  // when the window system's events were last taken in
    std::uint64_t handledEvents_ = 0;
};

}  // namespace tarven
