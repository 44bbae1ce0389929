#pragma once
#include <string>
#include <variant>

#include "relay/RelayServer.h"

namespace tarven::relay {

// A command line that ends the program before it serves: --help and --version (status 0,
// on stdout), or a mistake (status 2, one line on stderr), as tarven does.
struct RelayExit {
    int status = 0;
    bool toStdout = false;
    std::string text;
};

// The relay's options from its command line. Every value is checked as it is read, and
// one that makes no working relay (no rooms, no connections, no time to answer) is
// refused with its range in words.
std::variant<ServerOptions, RelayExit> parseRelayCommandLine(int argc, const char* const* argv);

}  // namespace tarven::relay
