#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "netplay/LinkStatus.h"
#include "stream/NetMessages.h"
#include "stream/RecordingFormat.h"

namespace tarven::net {

// One machine's connection to the other machine of a game, whatever carries it: ENet
// straight to the other machine, or a WebSocket to a relay's room. The game's session
// speaks only to this.
class Link {
public:
    virtual ~Link() = default;

    // Takes in what arrived, waiting up to `milliseconds` for the first of it.
    virtual void service(int milliseconds) = 0;
    // The messages of the other machine, in order, each read once.
    std::deque<Message> incoming;
    // Things to tell the player, one line each, once.
    std::vector<std::string> notes;
    // The other machine is there to hear what is sent.
    virtual bool connected() const = 0;
    // The connection ended; the game may go on over another.
    virtual bool lost() const = 0;
    // How long nothing has come from the other machine: since the last sign of it, or since
    // the connection was lost.
    virtual double quietSeconds() const = 0;
    // The far end (a relay) is out of reach for now, and tried again meanwhile.
    virtual bool relayUnreachable() const { return false; }
    // The game cannot go on over this link, ever (the room it was played in is gone): why,
    // in a line for the player.
    virtual std::optional<std::string> gone() const { return std::nullopt; }
    // It is gone because the far end said what no honest one says: what came over it is
    // not played out, the game stops at once.
    virtual bool distrusted() const { return false; }
    // It is gone because the other player left on purpose: this game ends as a finished one.
    virtual bool otherLeft() const { return false; }
    // Who the other machine is, for the player: an address, or a room.
    virtual const std::string& peerName() const = 0;
    // A message that was read and found to make no sense where it came.
    virtual void countDropped() = 0;

    virtual void send(const Message& message) = 0;
    // Sends what waits now instead of at the next service.
    virtual void flush() = 0;
    // Waits (briefly) until what was sent is out, then says goodbye.
    virtual void close() = 0;
};

// The host's connection: it runs the game.
class HostLink : public virtual Link {
public:
    // What the player sees while nobody has joined: "waiting for a player on port 7436".
    virtual std::string waitingLine() const = 0;
    // Once, after the guest came back: how many of the game's polls it holds, so that the
    // host sends the rest.
    virtual std::optional<std::uint64_t> takeReturn() = 0;
    // What the game had read before this machine took the game up again, kept where the
    // game is played (a relay's room): the host plays it again, as a replay, and goes on
    // from there. Empty for a game that begins here.
    virtual const Recording& resumedStream() const {
        static const Recording none;
        return none;
    }
};

// The guest's connection: it replays the host's game, or only watches it.
class GuestLink : public virtual Link {
public:
    virtual std::uint64_t seed() const = 0;
    // After a lost connection: tries a new one, asking for the seat back with `holds` polls
    // of the game here.
    virtual void reconnect(std::uint64_t holds) = 0;
    // The number of this machine's next key, as the other end last said.
    virtual std::uint64_t keysTaken() const = 0;
    // Once, after this machine was taken back over a new connection.
    virtual bool takeReturn() = 0;
    // The seat was refused; the game cannot go on.
    virtual const std::optional<std::string>& refused() const = 0;
    // A watcher's keys count for nothing, and it tells nobody what it finds.
    virtual bool watching() const { return false; }
};

}  // namespace tarven::net
