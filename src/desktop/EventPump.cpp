#include "desktop/EventPump.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/SteadyClock.h"

namespace tarven {

namespace {

// One wait never blocks longer than this, so a signal is noticed at once whatever the
// caller asked for.
constexpr double kLongestWaitSeconds = 0.05;
// Input that arrived less than this before a look is taken up by the next one.
constexpr double kFreshLookSeconds = 0.001;

}  // namespace

EventPump::EventPump(EventHandler onEvent, KeyHandler onPadKey)
    : onEvent_(std::move(onEvent)), onPadKey_(std::move(onPadKey)) {}

void EventPump::start(SDL_Window* window, bool swapPads) {
    connection_.attach(window);
    pads_.setSwapped(swapPads);
    pads_.open();
}

void EventPump::stop() { pads_.close(); }

void EventPump::waitForInput(double until) {
    // Taking in the window system's events costs a dozen system calls, and this runs
    // twice in every pass: not again when the last look was just now.
    const double start = steadySeconds();
    if (start - lastLook_ >= kFreshLookSeconds) {
        SDL_PumpEvents();
        lastLook_ = start;
    }
    const std::uint64_t before = handledEvents_;
    takeQueuedEvents();
    pads_.tick(start, padKeys_);
    if (!padKeys_.empty()) ++handledEvents_;
    takePadKeys();
    // A held pad direction repeats at its own times.
    const double left = std::min(std::min(until, pads_.nextDue()) - start, kLongestWaitSeconds);
    if (handledEvents_ == before && left > 0.0) {
        // Whole milliseconds, rounded up: waking early would only mean waiting again.
        const int ms = std::max(1, static_cast<int>(std::ceil(left * 1000.0)));
        if (connection_.usable()) {
            // Everything already read from the connection was taken in above, so only
            // the connection itself can bring news.
            if (connection_.wait(ms)) {
                SDL_PumpEvents();
                takeQueuedEvents();
            }
        } else {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, ms)) take(event);
            takeQueuedEvents();
        }
        lastLook_ = steadySeconds();
    }
}

void EventPump::framePresented() {
    // Showing the frame talked to the window system, whose answers may have brought
    // events along: then the next wait takes them in first.
    if (!connection_.usable() || connection_.holdsEvents()) lastLook_ = -1.0;
}

void EventPump::takeQueuedEvents() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) take(event);
}

void EventPump::take(const SDL_Event& event) {
    ++handledEvents_;
    if (pads_.handle(event, steadySeconds(), padKeys_)) {
        takePadKeys();
    } else {
        onEvent_(event);
    }
}

void EventPump::takePadKeys() {
    for (const std::string& key : padKeys_) onPadKey_(key);
    padKeys_.clear();
}

}  // namespace tarven
