#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Overlay.h"
#include "platform/PadOverlay.h"
#include "settings/DesktopSetup.h"

struct SDL_Keysym;

namespace tarven {

// The keys no player uses, which the machine keeps for itself.
enum class MachineKey { Overlay, Fullscreen, Mute, VolumeDown, VolumeUp, Screenshot };

// Which of them a key going down is: F1 the keys and the menu, Alt+Enter and F11 fullscreen, F8 mute, F9 and F10
// the volume down and up, F12 and Print Screen a screenshot. None: the game's key.
std::optional<MachineKey> machineKeyOf(const SDL_Keysym& key);

// While the overlay is open, what a key does in it: the arrows and Enter (or Space) work
// the menu, Escape closes it, Tab and 1 to 4 turn the keys' page. Every other key, like
// these, is kept from the game meanwhile.
std::optional<OverlayKey> overlayKeyOf(const SDL_Keysym& key);
// While a replay plays, what a key does to it: Space pauses and resumes, + and - (either
// keyboard's) double and halve the speed, Right and Left go to the next and previous shot,
// Page Down and Page Up to the next and previous shop visit, Home to the start, End to the
// end. Every other key, Escape aside, the replay ignores.
std::optional<ReplayKey> replayKeyOf(const SDL_Keysym& key);
// A pad's button in the open overlay, and Start: platform/PadOverlay.h, which the page shares.

// Held down, only the volume steps repeat; the other keys act once a press.
constexpr bool repeatsWhenHeld(MachineKey key) { return key == MachineKey::VolumeDown || key == MachineKey::VolumeUp; }

// What a sound key (mute or a volume step) made of the setup: what changed, in the order
// the listener is told, and the notice for the title. The other keys change nothing here.
struct SoundKeyEffect {
    std::vector<SetupChange> changes;
    std::string notice;
};
SoundKeyEffect pressSoundKey(MachineKey key, DesktopSetup& setup);

}  // namespace tarven
