/*
 * Gathers changes in a copy of the settings and writes them later: changed() and chose() update
 * the copy and tell the saver, and tick() writes once the saver says it is due, or at the end if
 * changes are left. The free functions use no saver; rememberServer writes at once.
 */
#include "settings/RememberedSetup.h"

namespace tarven {

void RememberedSetup::changed(SetupChange what, const DesktopSetup& now, double time) {
    DesktopSetup& kept = settings_.desktop;
    switch (what) {
        case SetupChange::Fullscreen: kept.fullscreen = now.fullscreen; break;
        case SetupChange::WindowSize:
            // A change that carries no size keeps the size remembered before.
            if (now.windowSize) kept.windowSize = now.windowSize;
            break;
        case SetupChange::Volume: kept.volume = now.volume; break;
        case SetupChange::Mute: kept.mute = now.mute; break;
    }
    saver_.changed(time);
}

void RememberedSetup::tick(double time, bool ending) {
    if (!(saver_.due(time) || (ending && saver_.dirty()))) return;
    // Marked before the write is tried, so a failed write gives one warning instead of another try
    // at every tick.
    saver_.saved();
    if (!file_) return;
    const std::optional<std::string> error = saveSettings(*file_, settings_);
    if (error && warn_) warn_(*error);
}

void RememberedSetup::chose(const ComputerChoice& players, double time) {
    if (players == settings_.computer) return;
    settings_.computer = players;
    saver_.changed(time);
}

ComputerForRun computerForRun(const Settings& settings, const SettingsOverrides& overrides) {
    ComputerForRun run{withOverrides(settings.computer, overrides), std::nullopt};
    // Only a strength from the command line warns; one kept in the settings with no side to play
    // passes silently.
    if (overrides.strength && run.choice.sides == ComputerSides::None) {
        run.warning = "tarven: --strength " + std::string(nameOf(*overrides.strength)) +
                      ": the computer plays no side (see --computer); two people play";
        run.choice = {};
    }
    return run;
}

std::optional<std::string> rememberServer(Settings& settings, const std::optional<std::string>& given,
                                          const std::optional<std::filesystem::path>& file) {
    if (!given || *given == settings.server) return std::nullopt;
    // Updated even if the write then fails, so the same address given again returns none without
    // another try.
    settings.server = *given;
    return file ? saveSettings(*file, settings) : std::nullopt;
}

}  // namespace tarven
