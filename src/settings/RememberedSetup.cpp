#include "settings/RememberedSetup.h"

#include <cstdio>
#include <system_error>

namespace tarven {

void RememberedSetup::changed(SetupChange what, const DesktopSetup& now, double time) {
    DesktopSetup& kept = settings_.desktop;
    switch (what) {
        case SetupChange::Fullscreen: kept.fullscreen = now.fullscreen; break;
        case SetupChange::WindowSize:
            if (now.windowSize) kept.windowSize = now.windowSize;
            break;
        case SetupChange::Volume: kept.volume = now.volume; break;
        case SetupChange::Mute: kept.mute = now.mute; break;
    }
    saver_.changed(time);
}

void RememberedSetup::tick(double time, bool ending) {
    if (!(saver_.due(time) || (ending && saver_.dirty()))) return;
    saver_.saved();
    if (!file_) return;
    if (const std::optional<std::string> error = saveSettings(*file_, settings_)) {
        std::fprintf(stderr, "%s\n", error->c_str());
    }
}

RememberedChoice rememberComputerChoice(Settings& settings, const SettingsOverrides& overrides,
                                        const std::optional<std::filesystem::path>& file) {
    RememberedChoice remembered{withOverrides(settings.computer, overrides), std::nullopt};
    std::error_code absent;
    if (remembered.choice != settings.computer && file && std::filesystem::exists(*file, absent)) {
        settings.computer = remembered.choice;
        remembered.error = saveSettings(*file, settings);
    }
    return remembered;
}

std::optional<std::string> rememberServer(Settings& settings, const std::optional<std::string>& given,
                                          const std::optional<std::filesystem::path>& file) {
    if (!given || *given == settings.server) return std::nullopt;
    settings.server = *given;
    return file ? saveSettings(*file, settings) : std::nullopt;
}

}  // namespace tarven
