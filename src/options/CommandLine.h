#pragma once
#include <optional>
#include <string>
#include <variant>

#include "commandline/Exit.h"
#include "stream/RoomMessages.h"
#include "settings/SettingsOverrides.h"

namespace tarven {

// The desktop program's command line. It holds for one run only: whatever it gives
// overrides the settings file for this run and is never written back, so every option
// that was not given stays empty and the settings file's value holds. The one exception
// is the relay, --server, which the settings remember.

// A room on a relay, as the command line asks for it: a new one, made here (Maker), or
// the room `code`, to play in as its Guest or to watch (Watcher).
struct RoomAsked {
    online::Role role = online::Role::Maker;
    std::string code;  // as the relay spells it; empty for a new room
    bool operator==(const RoomAsked&) const = default;
};

struct Options {
    // --fullscreen (true) or --window (false), --size WxH, --volume N, --mute (true),
    // --computer yellow|green|both|none, --strength 1..5|easy|normal|hard
    SettingsOverrides overrides;
    std::optional<std::string> recordTo;  // --record FILE
    std::optional<std::string> replay;    // --play FILE
    bool headless = false;                // --headless, with --play
    // --gif OUT.gif, with --play and --headless: that part of the game as an animated
    // picture, from --from to --to (seconds of the game's time), --gif-scale times 320 x 240.
    std::optional<std::string> gif;
    std::optional<int> gifFrom;
    std::optional<int> gifTo;
    std::optional<int> gifScale;
    std::optional<std::string> share;  // --share FILE: print the game's link
    std::optional<std::string> page;   // --page URL: the page the link opens
    std::optional<int> hostPort;          // --host [PORT]
    std::optional<std::string> join;      // --join HOST[:PORT]
    std::optional<RoomAsked> room;        // --online [CODE], --watch CODE
    std::optional<std::string> server;    // --server ws://HOST:PORT, as given
    bool operator==(const Options&) const = default;
};

// Either the game runs with these options, or the program ends at once: --help and
// --version on stdout with status 0, any fault as one line on stderr with
// kUsageErrorStatus. Nothing is printed here, so that the caller decides.
using CommandLine = std::variant<Options, Exit>;

// Reads the arguments after argv[0] (the program calls itself "tarven" whatever its file
// is called) from left to right: the first one that is wrong, or --help or --version,
// decides.
CommandLine parseCommandLine(int argc, const char* const* argv);

// The relay's WebSocket that the room asked for goes through: the command line's --server,
// else the one the settings remember (`remembered`, empty for none). When there is
// neither, the Exit that says in one line how to name one.
std::variant<std::string, Exit> relayFor(const Options& options, const std::string& remembered);

}  // namespace tarven
