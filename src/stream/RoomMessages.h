#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "stream/NetMessages.h"

namespace tarven::online {

// What a machine and a relay say about rooms. Over the relay's WebSocket each binary
// message is one message of network play (the host's polls, checks and end, the guest's
// keys, a desync: see stream/NetMessages.h), which the relay forwards within the room,
// or one of these, which the relay answers. A room message's first byte, its kind, is
// never one of network play's.
constexpr std::uint16_t kRoomProtocol = 2;
// The relay's port, unless told another: one above network play's.
constexpr std::uint16_t kDefaultRelayPort = 7437;
// The relay's WebSocket is at this path of its address.
constexpr std::string_view kPlayPath = "/play";

enum class Role : std::uint8_t { Maker = 1, Guest = 2, Watcher = 3 };

// machine -> relay: a new room, whose game this machine runs with this seed.
struct MakeRoom {
    std::uint16_t protocol = kRoomProtocol;
    std::string program;  // the program's version, for the relay's log
    std::uint64_t seed = 0;
    bool operator==(const MakeRoom&) const = default;
};
// machine -> relay: a seat in a room, as its guest or as one of its watchers.
struct JoinRoom {
    std::uint16_t protocol = kRoomProtocol;
    std::string program;
    std::string code;
    Role role = Role::Guest;  // never Maker
    bool operator==(const JoinRoom&) const = default;
};
// machine -> relay: the seat this token holds, back, over a new connection; the machine
// holds this many of the game's polls already (none, after a reload). A maker that kept its
// game says the number of the guest's next key it has not had: what the relay forwarded
// into the connection that died is sent again from there. One that reloaded cannot say.
struct Rejoin {
    std::uint16_t protocol = kRoomProtocol;
    std::string code;
    std::string token;
    std::uint64_t holds = 0;
    std::optional<std::uint64_t> keys;
    // A maker's game's seed: a relay that restarted, and knows the room no more, takes it
    // back from the maker that runs its game.
    std::optional<std::uint64_t> seed = std::nullopt;  // initialised: older forms may leave it out
    bool operator==(const Rejoin&) const = default;
};
// relay -> machine: the seat is this machine's. The token brings it back (a watcher's is
// empty: it joins again); the seed is the game's; `keys` the number of the guest's next
// key, as the relay has forwarded them; `polls` the polls of the room's stream the relay
// keeps now. What this machine lacks of that stream comes next, as network play's polls,
// from what it holds (a maker that takes its game up again, from nothing).
struct Seated {
    Role role = Role::Guest;
    std::string code;
    std::string token;
    std::uint64_t seed = 0;
    std::uint64_t keys = 0;
    std::uint64_t polls = 0;
    bool page = false;  // the relay serves the game's page at its own address
    bool operator==(const Seated&) const = default;
};
// relay -> machine: the other player is in the room, or has left it (for a while, it may
// be). The maker is told of its guest; the guest and the watchers of the maker.
struct Presence {
    bool present = false;
    bool operator==(const Presence&) const = default;
};
// relay -> machine: no room for this machine, or none any more. The relay closes the
// connection after it.
struct RoomGone {
    enum class Why : std::uint8_t {
        NoSuchRoom = 1,  // no room has that code (or not any more)
        Full = 2,        // its guest's seat, or its watchers', are taken
        Ended = 3,       // its game ended
        Abandoned = 4,   // a player left and did not come back in time
        Refused = 5,     // the relay takes no more (of this address, or at all), or too fast
        Closing = 6,     // the relay is shutting down
        Version = 7,     // the machine speaks another room protocol
        BadSeat = 8,     // the token holds no seat in that room
        Left = 9,        // the other player left on purpose: the game is over
    };
    Why why = Why::NoSuchRoom;
    bool operator==(const RoomGone&) const = default;
};
// Either way, when nothing else went for a second: the link is alive.
struct Alive {
    bool operator==(const Alive&) const = default;
};

// machine -> relay: this player leaves the room on purpose, and its game with it: the
// others hear of it at once, rather than waiting for a player who is not coming back.
// A watcher's Leave only ends its own connection.
struct Leave {
    bool operator==(const Leave&) const = default;
};

using RoomMessage = std::variant<MakeRoom, JoinRoom, Rejoin, Seated, Presence, RoomGone, Alive, Leave>;

// A message on the relay's WebSocket: the room's own, or one of network play.
using WireMessage = std::variant<RoomMessage, net::Message>;

std::string encode(const RoomMessage& message);
std::string encode(const WireMessage& message);
// Nothing for a message that is malformed in any way, or longer than net::kLargestMessage.
std::optional<WireMessage> decodeWire(std::string_view bytes);

// What a machine tells its player of a room gone.
std::string whyInWords(RoomGone::Why why);

// Words from elsewhere (a relay's close reason) as a machine may show them: printable
// ASCII on one line, at most 200 characters, so that none reaches a terminal as a control.
std::string printableText(std::string_view text);

}  // namespace tarven::online
