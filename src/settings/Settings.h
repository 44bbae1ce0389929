#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computer/ComputerChoice.h"
#include "platform/UserFolders.h"
#include "settings/DesktopSetup.h"

namespace tarven {

// One key rebinding as the file gives it: the input layer knows the bindings and the key
// names, and checks them later, naming `line` in its warnings.
struct KeyRebinding {
    std::string name;  // e.g. "shop.yellow.up"
    std::string key;   // e.g. "w"
    int line = 0;      // in the file it was read from; 0 when not read from a file

    // Where a rebinding came from is not part of what it says.
    bool operator==(const KeyRebinding& other) const { return name == other.name && key == other.key; }
};

// What the desktop program remembers between runs. Each plain setting is one entry of
// the table in SettingsText.cpp, which reads and writes them all.
struct Settings {
    DesktopSetup desktop;            // how the window opens and the game sounds
    ComputerChoice computer;         // the sides the computer plays, and how well
    std::string server;              // the relay of online games, "ws://host:port"; empty: none
    std::string page;                // a page that serves the game, for a room's link; empty: the relay's
    std::vector<KeyRebinding> keys;  // in the file's order, each name once

    bool operator==(const Settings&) const = default;
};

// The values a whole-number setting takes, from the settings' one table, for whoever else
// reads one (the command line's --volume): "volume". Another name is a fault of the caller.
struct WholeRange {
    int least = 0;
    int most = 0;
};
WholeRange wholeRangeOf(std::string_view name);

struct LoadedSettings {
    Settings settings;
    // One line each, ready to print: "tarven: <file>:<line>: <what is wrong>; <what is used>".
    std::vector<std::string> warnings;
    // The line of the file each warning is about, in step with them; 0: the whole file.
    std::vector<int> warningLines;

    // A file with problems is the player's to mend: it is not overwritten until the
    // player changes a setting.
    bool hadProblems() const { return !warnings.empty(); }
};

// $XDG_CONFIG_HOME/tarven/settings.toml, else $HOME/.config/tarven/settings.toml. An empty
// or relative value does not count (the XDG rules); without either there is no file.
std::optional<std::filesystem::path> settingsFilePath(const Environment& environment);

// Reads the settings from a file's text, line by line, so that a bad line costs only
// itself. `fileName` names the file in the warnings.
LoadedSettings parseSettings(std::string_view text, std::string_view fileName);

// Reads the settings file. A file that does not exist gives the defaults and no warning;
// one that cannot be read gives the defaults and a warning.
LoadedSettings loadSettings(const std::filesystem::path& file);

// Puts the settings' key rebindings into the player's bindings (playerBindings), each refused where it cannot
// be (the default stays). Every warning about the file, the loading's and the refused
// rebindings', ready to print, in the order of the file's lines.
std::vector<std::string> applyKeyRebindings(const LoadedSettings& loaded, std::string_view fileName);

// The file's text: a header saying what it is, one setting per line, the rebindings last.
std::string formatSettings(const Settings& settings);

// Writes the file atomically, creating its folder if missing: the old file stays whole
// until the new one is complete on disk. Returns none, or a one-line error naming the file
// and the reason.
std::optional<std::string> saveSettings(const std::filesystem::path& file, const Settings& settings);

}  // namespace tarven
