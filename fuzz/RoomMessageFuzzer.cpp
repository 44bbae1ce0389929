// libFuzzer target: the input is one WebSocket message to the relay. Whatever decodes must
// encode back to the same meaning; nothing may read past the message.
#include <cstdlib>
#include <string_view>

#include "stream/RoomMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<tarven::online::WireMessage> message =
        tarven::online::decodeWire(std::string_view(reinterpret_cast<const char*>(data), size));
    if (message && tarven::online::decodeWire(tarven::online::encode(*message)) != message) std::abort();
    return 0;
}
