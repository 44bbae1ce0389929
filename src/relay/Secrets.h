#pragma once
#include <string>

namespace tarven::relay {

// A new room code (stream/RoomCode.h) from the system's secure source of random numbers.
std::string newRoomCode();
// A seat's token: 128 bits from the same source, in hex.
std::string newSeatToken();

}  // namespace tarven::relay
