#pragma once
#include <string>

namespace tarven::relay {

// A new room code (stream/RoomCode.h) from the system's secure source of random numbers.
std::string newRoomCode();
// A seat's token: 128 bits from the same source, in hex.
std::string newSeatToken();
// A key for signing seats: 32 bytes from the same source.
std::string newSecretKey();

}  // namespace tarven::relay
