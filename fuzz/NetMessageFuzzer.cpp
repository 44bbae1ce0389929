// libFuzzer target: the input is one packet from the network. Whatever decodes must encode
// back to the same bytes' meaning; nothing may read past the packet.
#include <cstdlib>
#include <string_view>

#include "stream/NetMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<tarven::net::Message> message =
        tarven::net::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    if (message && tarven::net::decode(tarven::net::encode(*message)) != message) std::abort();
    return 0;
}
