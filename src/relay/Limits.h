#pragma once
#include <algorithm>
#include <cstddef>

#include "stream/NetMessages.h"

namespace tarven::relay {

// What one relay takes at most, and how long it waits. Each is an option of tarven-relay;
// the tests shorten the times.
struct Limits {
    std::size_t rooms = 5000;
    // Rooms made from one address and not over yet: friends at one address play a few.
    std::size_t roomsPerAddress = 8;
    std::size_t watchersPerRoom = 16;
    // Watchers of one room from one address: a household's screens, not all the seats.
    std::size_t watchersPerAddress = 4;
    // A browser with a few tabs, or a household behind one address, is well inside it.
    std::size_t connectionsPerAddress = 32;
    std::size_t connections = 10000;
    std::size_t messageBytes = net::kLargestMessage;
    // Per connection, sustained and at once: a maker sends about 35 messages a second, a
    // guest that comes back resends up to 64 keys at once.
    double messagesPerSecond = 100;
    double messageBurst = 200;
    double bytesPerSecond = 64 * 1024;
    double byteBurst = 256 * 1024;
    // Web requests from one address: a page's load asks for a handful of files.
    double requestsPerSecond = 20;
    double requestBurst = 120;
    // From the connection to its first message (the room it asks for).
    double handshakeSeconds = 5;
    // Nothing heard for this long: the connection is closed. Clients say Alive every second.
    double idleSeconds = 10;
    // Nothing sent for this long: the relay says Alive, so that a busy sender (the maker,
    // which never falls silent itself) hears the link is up.
    double aliveSeconds = 1;
    // A seat empty this long once given out, or the maker away this long: the room is over.
    double graceSeconds = 60;
    // A guest's seat empty this long goes to the next that joins with the room's code.
    double freeSeatSeconds = 5;
    // A room whose game ended lives this long at most.
    double endedSeconds = 60;
    // The keys a room's kept stream holds at most: hours of play at a person's pace.
    std::size_t streamKeys = 20000;
    // The memory all kept streams may take, and the share of the rooms made from one
    // address. An hour's game at a person's pace keeps about 200 kB.
    std::size_t streamBytes = 512u << 20;
    std::size_t streamBytesPerAddress = 16u << 20;
    // A game polls its keys at most 250 times a second (its passes' pace): a stream may
    // run this far ahead of the time its room has lived, and no further.
    double pollsPerSecond = 1000;
    double pollsAheadSeconds = 10;
    // A room brought back after a restart lived as long as its maker's game took, up to this.
    double longestGameSeconds = 6 * 3600.0;
    // The guest's keys kept for a maker that is away, to be handed over when it is back.
    std::size_t keysHeld = 64;
    // And all those that came while it was away, up to this many: minutes of a person's keys.
    std::size_t keysHeldAway = 1024;
    // Wrong room codes and seat tokens from one address: answered at once up to the free
    // ones; past them each answer waits; past the refused ones the address is refused. One
    // wrong guess is forgotten after each `guessForgetSeconds`.
    std::size_t freeGuesses = 8;
    std::size_t refusedGuesses = 32;
    double guessDelaySeconds = 1;
    double guessForgetSeconds = 10;

    // How often the relay looks at its timers: a tenth of the shortest wait, within reason.
    double tickSeconds() const {
        const double shortest = std::min({handshakeSeconds, idleSeconds, aliveSeconds, graceSeconds, endedSeconds,
                                          guessDelaySeconds});
        return std::clamp(shortest / 10, 0.005, 0.1);
    }
};

}  // namespace tarven::relay
