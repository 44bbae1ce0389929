/*
 * Translates SDL key presses into commands for the machine, the open overlay or a running replay,
 * and applies the sound commands to the setup. The three lookups keep no state and give nullopt
 * for a key they don't know. The same key can mean different things in them, so the caller chooses
 * the lookup by what is on screen.
 */
#include "desktop/MachineKeys.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <utility>

#include "desktop/SdlKeys.h"
#include "platform/ToneStream.h"

namespace tarven {

namespace {

std::string volumeNotice(const DesktopSetup& setup) { return "volume " + std::to_string(setup.volume) + " %"; }

}  // namespace

std::optional<MachineKey> machineKeyOf(const SDL_Keysym& key) {
    if (isFullscreenToggle(key)) return MachineKey::Fullscreen;
    // Scancodes name a key's place on the keyboard, so these stay put under every layout; the two
    // lookups below go by the layout's symbol instead.
    switch (key.scancode) {
        case SDL_SCANCODE_F1: return MachineKey::Overlay;
        case SDL_SCANCODE_F8: return MachineKey::Mute;
        case SDL_SCANCODE_F9: return MachineKey::VolumeDown;
        case SDL_SCANCODE_F10: return MachineKey::VolumeUp;
        case SDL_SCANCODE_F12:
        case SDL_SCANCODE_PRINTSCREEN: return MachineKey::Screenshot;
        default: return std::nullopt;
    }
}

// Modifiers are not looked at: Alt+Enter gives Enter here, but Fullscreen in machineKeyOf. The
// keypad's digits have symbols of their own and turn no page.
std::optional<OverlayKey> overlayKeyOf(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_ESCAPE: return OverlayKey::Close;
        case SDLK_UP: return OverlayKey::Up;
        case SDLK_DOWN: return OverlayKey::Down;
        case SDLK_LEFT: return OverlayKey::Left;
        case SDLK_RIGHT: return OverlayKey::Right;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: return OverlayKey::Enter;
        case SDLK_TAB: return OverlayKey::NextPage;
        case SDLK_1: return OverlayKey::Page1;
        case SDLK_2: return OverlayKey::Page2;
        case SDLK_3: return OverlayKey::Page3;
        case SDLK_4: return OverlayKey::Page4;
        default: return std::nullopt;
    }
}

std::optional<ReplayKey> replayKeyOf(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_SPACE: return ReplayKey::PauseResume;
        case SDLK_PLUS:
        case SDLK_EQUALS:  // + without Shift
        case SDLK_KP_PLUS: return ReplayKey::Faster;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return ReplayKey::Slower;
        case SDLK_RIGHT: return ReplayKey::NextShot;
        case SDLK_LEFT: return ReplayKey::PreviousShot;
        case SDLK_PAGEDOWN: return ReplayKey::NextShop;
        case SDLK_PAGEUP: return ReplayKey::PreviousShop;
        case SDLK_HOME: return ReplayKey::Start;
        case SDLK_END: return ReplayKey::End;
        default: return std::nullopt;
    }
}


SoundKeyEffect pressSoundKey(MachineKey key, DesktopSetup& setup) {
    SoundKeyEffect effect;
    int step = 0;
    switch (key) {
        case MachineKey::Mute:
            setup.mute = !setup.mute;
            effect.changes.push_back(SetupChange::Mute);
            // Read after the flip, so the notice tells the new state; sound coming back shows the
            // volume kept through the mute.
            effect.notice = setup.mute ? "sound off" : volumeNotice(setup);
            return effect;
        case MachineKey::VolumeDown: step = -kVolumeStep; break;
        case MachineKey::VolumeUp: step = kVolumeStep; break;
        case MachineKey::Overlay:
        case MachineKey::Fullscreen:
        case MachineKey::Screenshot: return effect;
    }
    // A volume key speaks again after a mute.
    if (setup.mute) {
        // Recorded before any volume change, which fixes the order in which the listener hears of
        // the two.
        setup.mute = false;
        effect.changes.push_back(SetupChange::Mute);
    }
    // At either limit the clamp gives the old volume back: VolumeUp at kMostVolume reports no
    // Volume change, yet still shows the notice.
    const int volume = std::clamp(setup.volume + step, kLeastVolume, kMostVolume);
    if (volume != setup.volume) {
        setup.volume = volume;
        effect.changes.push_back(SetupChange::Volume);
    }
    effect.notice = volumeNotice(setup);
    return effect;
}

}  // namespace tarven
