#pragma once
#include <optional>

#include "platform/PresentLayout.h"

namespace tarven {

// How the desktop program opens and sounds: the part of the settings a machine uses,
// overridden for one run by the command line.
struct DesktopSetup {
    bool fullscreen = false;
    std::optional<PixelSize> windowSize;  // none: a size chosen for the desktop
    int volume = 100;                     // kLeastVolume to kMostVolume
    bool mute = false;
    bool swapPads = false;                // the first gamepad plays Green instead of Yellow

    bool operator==(const DesktopSetup&) const = default;
};

enum class SetupChange { Fullscreen, WindowSize, Volume, Mute };

// Hears what the player changes of the setup while playing, so that it is remembered.
class SetupListener {
public:
    virtual ~SetupListener() = default;
    virtual void changed(SetupChange what, const DesktopSetup& now, double time) = 0;
    // After every shown frame, and once more as the program ends.
    virtual void tick(double time, bool ending) = 0;
};

}  // namespace tarven
