#pragma once
#include <filesystem>
#include <optional>

#include "settings/DesktopSetup.h"
#include "settings/Settings.h"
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

}  // namespace tarven
