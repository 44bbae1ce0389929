#pragma once
#include <string>
#include <vector>

#include "platform/PadInput.h"

union SDL_Event;
struct _SDL_GameController;

namespace tarven {

// Gamepads through SDL's game-controller interface, each in a slot: the first pad in the
// first slot (Yellow's) and the second in the second (the other way round when swapped).
// A pad plugged in while the game runs takes the first free slot; a pad pulled out frees
// its slot and loses nothing; a third pad plays nobody. The keyboard works beside them all along.
class SdlPads {
public:
    SdlPads() = default;
    SdlPads(const SdlPads&) = delete;
    SdlPads& operator=(const SdlPads&) = delete;
    ~SdlPads() { close(); }

    // Starts SDL's game-controller subsystem; false when it cannot (no pads then).
    bool open();
    void close();
    void setSwapped(bool swapped) { swapped_ = swapped; }

    // Takes a pad's event, appending the keys it presses; false for other events.
    bool handle(const SDL_Event& event, double now, std::vector<std::string>& keys);
    // The repeats and holds that fell due.
    void tick(double now, std::vector<std::string>& keys);
    // When tick next has something to do.
    double nextDue() const;

private:
    struct Pad {
        _SDL_GameController* controller;
        int instance;
        PadInput input;
    };
    void plugIn(int deviceIndex);
    void pullOut(int instance);
    Pad* find(int instance);

    std::vector<Pad> pads_;
    bool started_ = false;
    bool swapped_ = false;
};

}  // namespace tarven
