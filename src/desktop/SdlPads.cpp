/*
 * Turns SDL's game controller events into the game's keys for up to two pads, one to a slot.
 * handle opens and closes pads as they come and go, and passes buttons and the left stick to the
 * PadInput of the pad concerned, which adds keys to the caller's list. tick and nextDue serve keys
 * that fall due with time rather than with an event. open must succeed before pads are reported,
 * and close lets go of them all.
 */
#include "desktop/SdlPads.h"

#include <SDL.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace tarven {

namespace {

std::optional<PadButton> padButton(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
        case SDL_CONTROLLER_BUTTON_A: return PadButton::South;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::East;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::West;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::North;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
        default: return std::nullopt;
    }
}

float axis(SDL_GameController* controller, SDL_GameControllerAxis which) {
    // SDL's axes run from -32768 to 32767, so full right gives 1.0 and full left a hair below
    // -1.0.
    return static_cast<float>(SDL_GameControllerGetAxis(controller, which)) / 32767.0f;
}

}  // namespace

bool SdlPads::open() {
    if (started_) return true;
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // The pads already there arrive as device-added events.
    return started_;
}

void SdlPads::close() {
    // Controllers are closed while their subsystem is still running; only then is it given up.
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

// The pointer leads into pads_, so it holds only until a pad is added or removed.
SdlPads::Pad* SdlPads::find(int instance) {
    const auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.instance == instance; });
    return it == pads_.end() ? nullptr : &*it;
}

void SdlPads::plugIn(int deviceIndex) {
    // The preferred slot comes first: swapped, the first pad gets Second and the next one First.
    // With both taken, the loop ends without opening the device.
    const PadSlot order[2] = {swapped_ ? PadSlot::Second : PadSlot::First, swapped_ ? PadSlot::First : PadSlot::Second};
    for (PadSlot slot : order) {
        const bool taken = std::any_of(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.input.slot() == slot; });
        if (taken) continue;
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        if (controller == nullptr) return;
        const int instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (find(instance) != nullptr) {  // told twice about one pad
            // SDL counts the opens of one controller, so this gives back only the second open and
            // the pad in pads_ keeps working.
            SDL_GameControllerClose(controller);
            return;
        }
        pads_.push_back({controller, instance, PadInput(slot)});
        return;
    }
}

void SdlPads::pullOut(int instance) {
    Pad* pad = find(instance);
    if (pad == nullptr) return;
    SDL_GameControllerClose(pad->controller);
    // The pointer's distance from the start of the vector is the pad's index. The other pad keeps
    // its slot.
    pads_.erase(pads_.begin() + (pad - pads_.data()));
}

bool SdlPads::handle(const SDL_Event& event, double now, std::vector<std::string>& keys) {
    switch (event.type) {
        // On arrival `which` is a device index, but on removal and in the input events it is the
        // instance id that find looks for.
        case SDL_CONTROLLERDEVICEADDED: plugIn(event.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: pullOut(event.cdevice.which); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (Pad* pad = find(event.cbutton.which)) {
                if (const std::optional<PadButton> button = padButton(event.cbutton.button)) {
                    pad->input.button(*button, event.type == SDL_CONTROLLERBUTTONDOWN, now, keys);
                }
            }
            // Handled even when the pad is unknown or the button has no meaning, so the event goes
            // no further.
            return true;
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* pad = find(event.caxis.which)) {
                // The event carries one axis only, so both are read from the controller to give
                // the stick's whole position.
                pad->input.stick(axis(pad->controller, SDL_CONTROLLER_AXIS_LEFTX),
                                 axis(pad->controller, SDL_CONTROLLER_AXIS_LEFTY), now, keys);
            }
            return true;
        default:
            return false;
    }
}

void SdlPads::tick(double now, std::vector<std::string>& keys) {
    for (Pad& pad : pads_) pad.input.tick(now, keys);
}

double SdlPads::nextDue() const {
    // Without pads this stays the largest double, which never shortens the caller's wait.
    double due = std::numeric_limits<double>::max();
    for (const Pad& pad : pads_) due = std::min(due, pad.input.nextDue());
    return due;
}

}  // namespace tarven
