#pragma once
#include <string>

namespace tarven::relay {

// The relay's seat key, read from `path`; made there first (32 bytes from the system's
// secure source, readable by the relay's user alone) when there is no such file. Throws
// std::runtime_error saying why it cannot. A fleet's relays share one such file.
std::string seatKeyFrom(const std::string& path);

}  // namespace tarven::relay
