#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "settings/DesktopSetup.h"
#include "settings/Settings.h"
#include "settings/SettingsOverrides.h"
#include "settings/SettingsSaver.h"

namespace tarven {

// Keeps the settings file up with what the player changes while playing (and the players
// chosen in the menu): written once the changes have rested a moment, and at the end if
// anything changed since. Only what the player changed goes in: what the command line set
// for this run stays out, and a file with problems stays as it is until the player
// changes something. A file that cannot be written is told to `warn`, in one line ready to
// print, as the settings' other warnings are.
class RememberedSetup : public SetupListener {
public:
    using Warn = std::function<void(const std::string& line)>;
    RememberedSetup(std::optional<std::filesystem::path> file, Settings settings, Warn warn)
        : file_(std::move(file)), settings_(std::move(settings)), warn_(std::move(warn)) {}

    void changed(SetupChange what, const DesktopSetup& now, double time) override;
    void tick(double time, bool ending) override;
    // The players the menu chose for a new game: remembered for the runs after this one.
    void chose(const ComputerChoice& players, double time);

    const Settings& settings() const { return settings_; }

private:
    std::optional<std::filesystem::path> file_;
    Settings settings_;
    Warn warn_;
    SettingsSaver saver_;
};

struct ComputerForRun {
    ComputerChoice choice;
    std::optional<std::string> warning;  // one line, ready to print
};

// Who the computer plays in this run: the command line's choice over the settings', for
// this run only, like every other option. A strength given where no computer plays is a
// warning, and two people play.
ComputerForRun computerForRun(const Settings& settings, const SettingsOverrides& overrides);

// The relay given on the command line, the one option that is remembered (once a room was
// had through it, so that a refused one never takes a working one's place): when it differs
// from the settings', it goes into `settings` and into the settings file, which is made for
// it if there is none yet (an address is worth typing once). None, or the line saying why
// it could not be written.
std::optional<std::string> rememberServer(Settings& settings, const std::optional<std::string>& given,
                                          const std::optional<std::filesystem::path>& file);

}  // namespace tarven
