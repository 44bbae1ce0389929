#pragma once
#include <optional>

#include "computer/ComputerChoice.h"
#include "settings/DesktopSetup.h"

namespace tarven {

// Settings given for one run, as the command line gives them: each one given holds over
// the settings file's, each one left empty leaves the file's value as it is.
struct SettingsOverrides {
    std::optional<bool> fullscreen;
    std::optional<PixelSize> windowSize;
    std::optional<int> volume;  // kLeastVolume to kMostVolume
    std::optional<bool> mute;
    std::optional<ComputerSides> computer;
    std::optional<Strength> strength;

    bool operator==(const SettingsOverrides&) const = default;
};

// The set-up for this run: the settings', under whatever was given over it.
inline DesktopSetup withOverrides(DesktopSetup setup, const SettingsOverrides& overrides) {
    if (overrides.fullscreen) setup.fullscreen = *overrides.fullscreen;
    if (overrides.windowSize) setup.windowSize = overrides.windowSize;
    if (overrides.volume) setup.volume = *overrides.volume;
    if (overrides.mute) setup.mute = *overrides.mute;
    return setup;
}

// Who the computer plays in this run, and how well: the settings' choice, under whatever
// was given over it.
inline ComputerChoice withOverrides(ComputerChoice choice, const SettingsOverrides& overrides) {
    if (overrides.computer) choice.sides = *overrides.computer;
    if (overrides.strength) choice.strength = *overrides.strength;
    return choice;
}

}  // namespace tarven
