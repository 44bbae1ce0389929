#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "stream/RecordingFormat.h"

namespace tarven::net {

// What two machines say to each other. The host runs the game and sends the guest the
// recording stream, everything the game read in order, which the guest's game replays;
// the guest sends its player's keys back. Every message is one reliable, ordered packet,
// its first byte its kind; numbers are little-endian, counts are LEB128 varints.
constexpr std::uint16_t kProtocolVersion = 2;
// The port a host listens on and a guest joins, unless told another.
constexpr std::uint16_t kDefaultPort = 7436;
constexpr std::size_t kLargestMessage = 16 * 1024;  // anything longer is dropped unread
// A seat token's bytes: hex of a random 128-bit number.
constexpr std::size_t kTokenLength = 32;

// guest -> host, first: who is asking. A guest coming back to its game brings the token of
// its seat and how many of the game's polls it holds already (none, after a restart).
struct Hello {
    std::uint16_t protocol = kProtocolVersion;
    std::string program;  // the program's version, for the host's log
    std::string token;    // empty: a new player
    std::uint64_t holds = 0;
    bool operator==(const Hello&) const = default;
};
// host -> guest: the game begins, or goes on; its random numbers come from this seed, and
// the token holds the guest's seat while the game lasts. The guest's keys it has: the next
// key the guest sends has this number.
struct Welcome {
    std::uint16_t protocol = kProtocolVersion;
    std::uint64_t seed = 0;
    std::string token;
    std::uint64_t keys = 0;
    bool operator==(const Welcome&) const = default;
};
// host -> guest: no game for you.
struct Refuse {
    enum class Why : std::uint8_t { Version = 1, Full = 2 };
    Why why = Why::Full;
    std::uint16_t protocol = kProtocolVersion;  // the host's
    bool operator==(const Refuse&) const = default;
};
// host -> guest: the next polls of the game, from the poll numbered `from`, so that a lost
// or repeated batch shows and a guest coming back takes up where it is.
struct Polls {
    std::uint64_t from = 0;
    std::vector<RecordedKey> polls;  // a key with no bytes: a run of polls without a key
    bool operator==(const Polls&) const = default;
};
// host -> guest: the digest of the game's state after `poll` polls.
struct Check {
    std::uint64_t poll = 0;
    std::uint64_t digest = 0;
    bool operator==(const Check&) const = default;
};
// host -> guest: the game ended itself after `polls` polls.
struct End {
    std::uint64_t polls = 0;
    bool operator==(const End&) const = default;
};
// guest -> host: a key its player pressed, numbered from 0, so that one sent again over a
// new connection is taken once. Either way: the game went different ways.
struct Key {
    std::uint64_t number = 0;
    std::string key;
    bool operator==(const Key&) const = default;
};
struct Desync {
    std::uint64_t poll = 0;
    bool operator==(const Desync&) const = default;
};

// The polls a batch carries.
inline std::uint64_t pollsIn(const Polls& polls) {
    std::uint64_t n = 0;
    for (const RecordedKey& run : polls.polls) n += tarven::pollsIn(run);
    return n;
}

using Message = std::variant<Hello, Welcome, Refuse, Polls, Check, End, Key, Desync>;

std::string encode(const Message& message);
// Nothing for a message that is malformed in any way: unknown, short, long, out of range.
std::optional<Message> decode(std::string_view bytes);

}  // namespace tarven::net
