#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "settings/DesktopSetup.h"
#include "settings/Settings.h"
#include "settings/SettingsOverrides.h"
#include "settings/SettingsSaver.h"

namespace tarven {

// Keeps the settings file up with what the player changes while playing: written once
// the changes have rested a moment, and at the end if anything changed since. Only what
// the player changed goes in: what the command line set for this run stays out, and a
// file with problems stays as it is until the player changes something.
class RememberedSetup : public SetupListener {
public:
    RememberedSetup(std::optional<std::filesystem::path> file, Settings settings)
        : file_(std::move(file)), settings_(std::move(settings)) {}

    void changed(SetupChange what, const DesktopSetup& now, double time) override;
    void tick(double time, bool ending) override;

    const Settings& settings() const { return settings_; }

private:
    std::optional<std::filesystem::path> file_;
    Settings settings_;
    SettingsSaver saver_;
};

struct RememberedChoice {
    ComputerChoice choice;             // for this run
    std::optional<std::string> error;  // the file could not be written: one line, ready to print
};

// Who the computer plays in this run: the overrides' choice over the settings'. Unlike
// the rest of the command line, a choice given there is remembered: when it differs from
// the settings', it goes into `settings` and into the settings file, if that file exists
// already (none is made for it).
RememberedChoice rememberComputerChoice(Settings& settings, const SettingsOverrides& overrides,
                                        const std::optional<std::filesystem::path>& file);

// The relay given on the command line is remembered too: when it differs from the
// settings', it goes into `settings` and into the settings file, which is made for it if
// there is none yet (an address is worth typing once). None, or the line saying why it
// could not be written.
std::optional<std::string> rememberServer(Settings& settings, const std::optional<std::string>& given,
                                          const std::optional<std::filesystem::path>& file);

}  // namespace tarven
