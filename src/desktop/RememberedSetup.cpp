/*
 * Copies each change the player makes into the settings, and writes them to the file, if there is
 * one, when the saver finds it due or the program ends.
 */
#include "desktop/RememberedSetup.h"

#include <cstdio>

namespace tarven {

void RememberedSetup::changed(SetupChange what, const DesktopSetup& now, double time) {
    switch (what) {
        case SetupChange::Fullscreen: settings_.fullscreen = now.fullscreen; break;
        case SetupChange::WindowSize:
            // Without a size, the remembered one stays.
            if (now.windowSize) settings_.windowSize = now.windowSize;
            break;
        case SetupChange::Volume: settings_.volume = now.volume; break;
        case SetupChange::Mute: settings_.mute = now.mute; break;
    }
    saver_.changed(time);
}

void RememberedSetup::tick(double time, bool ending) {
    if (!(saver_.due(time) || (ending && saver_.dirty()))) return;
    // The saver is told before the write is tried, so a missing file or a failed write looks the
    // same to it as success.
    saver_.saved();
    if (!file_) return;
    if (const std::optional<std::string> error = saveSettings(*file_, settings_)) {
        std::fprintf(stderr, "%s\n", error->c_str());
    }
}

DesktopSetup setupFrom(const Settings& settings) {
    DesktopSetup setup;
    setup.fullscreen = settings.fullscreen;
    setup.windowSize = settings.windowSize;
    setup.volume = settings.volume;
    setup.mute = settings.mute;
    setup.swapPads = settings.swapPads;
    return setup;
}

}  // namespace tarven
