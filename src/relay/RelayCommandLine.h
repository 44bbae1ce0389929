#pragma once
#include <string>
#include <variant>

#include "commandline/Exit.h"
#include "relay/RelayServer.h"

namespace tarven::relay {

// The relay's options from its command line. Every value is checked as it is read, and
// one that makes no working relay (no rooms, no connections, no time to answer) is
// refused with its range in words. --help and --version end it on stdout with status 0, a
// mistake on stderr in one line with status 2, as tarven does.
std::variant<ServerOptions, Exit> parseRelayCommandLine(int argc, const char* const* argv);

}  // namespace tarven::relay
