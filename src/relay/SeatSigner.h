#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stream/RoomMessages.h"

namespace tarven::relay {

// Seat tokens that a relay checks without remembering them: a token is its seat (the role,
// and how many times that seat was given out before) and an HMAC-SHA256 of the room's
// code and that seat under the relay's key. A relay that restarted, or another relay of a
// fleet that shares the key, knows a seat it never gave; nobody without the key can make
// one. A token is as long as a random one was (32 hex digits: the seat, then 120 bits of
// the HMAC), so nothing on the wire changes.
struct SignedSeat {
    online::Role role = online::Role::Guest;
    std::uint8_t giving = 0;  // 0 for the seat's first holder, counting up (and round)
    bool operator==(const SignedSeat&) const = default;
};

class SeatSigner {
public:
    // `key`: the key's bytes, at least 16 of them.
    explicit SeatSigner(std::string key);

    std::string token(std::string_view code, SignedSeat seat) const;
    // The seat `token` holds in room `code`, if this key signed it; compared in constant time.
    std::optional<SignedSeat> check(std::string_view code, std::string_view token) const;

private:
    std::string key_;
};

}  // namespace tarven::relay
