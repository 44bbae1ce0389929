#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "stream/KeyNumbers.h"
#include "stream/NetMessages.h"
#include "online/Channel.h"
#include "online/RoomLinks.h"
#include "stream/RoomMessages.h"

namespace tarven::online {

// A machine's seat in a room and its connection to the relay, kept alive: it says Alive
// every second (the relay answers each), takes a few seconds without a word from the relay
// for a dead link, and then connects again and asks for the seat back, until the room is
// gone.
class RoomConnection {
public:
    RoomConnection(ChannelOpener opener, std::string url, RoomTimes times);

    // Opens the first connection with `first` and waits for the seat; false, with the line
    // that says why, when the relay refuses or does not answer in time.
    bool open(const RoomMessage& first, RoomError& error);
    // Waits, taking in what comes, until the room has sent `polls` polls of its stream into
    // `stream` (a maker taking its game up again); false when they do not come in time.
    bool collectStream(std::uint64_t polls, Recording& stream, RoomError& error);

    // Takes in what arrived (network play's messages into `incoming`), keeps the link alive,
    // and connects again once it died.
    void service(int milliseconds, std::deque<net::Message>& incoming);
    void send(const net::Message& message);
    void flush();
    // Leaves the room (its game is over for the others too), and closes the connection.
    void close();

    // Seated, on a live link, with the other player in the room.
    bool connected() const { return linkUp() && otherPresent_; }
    double quietSeconds() const;
    const std::optional<std::string>& gone() const { return gone_; }
    // Gone because the relay said what no honest relay says.
    bool distrusted() const { return distrusted_; }
    // The relay is out of reach for now (it restarts, a proxy in front answers for it, the
    // network is down): it is tried again every second until the grace is over.
    bool relayUnreachable() const { return unreachable_ && !linkUp(); }
    // The room is gone because the other player left it on purpose.
    bool otherLeft() const { return otherLeft_; }
    // The relay serves the game's page at its own address.
    bool servesPage() const { return servesPage_; }
    // Once, after the seat was given back over a new connection: the polls the relay keeps.
    std::optional<std::uint64_t> takeReturn() { return std::exchange(returned_, std::nullopt); }
    // The polls of the room's stream the relay kept when it last gave the seat.
    std::uint64_t seatedPolls() const { return seatedPolls_; }

    const Seat& seat() const { return seat_; }
    std::uint64_t seed() const { return seed_; }
    std::uint64_t keys() const { return keys_; }
    const std::string& peerName() const { return peerName_; }
    void countDropped() { ++dropped_; }

private:
    bool linkUp() const;
    void connect(const RoomMessage& first);
    void take(const std::string& bytes, std::deque<net::Message>& incoming);
    void seated(const Seated& seat);
    void dropLink();
    // Whether this word of the relay's is one more try rather than the end of the room.
    bool retried(RoomGone::Why why);
    void sendWire(const WireMessage& message);
    // The relay said what no honest relay says: the room is left, with `why` for a line.
    void distrust(const std::string& why);
    // Whether the stream and the keys that came are within what a game can have made.
    bool believable(const Seated& seat) const;
    bool believable() const;

    ChannelOpener opener_;
    RoomTimes times_;
    std::unique_ptr<Channel> channel_;
    Seat seat_;
    std::string peerName_;
    std::uint64_t seed_ = 0;
    std::uint64_t keys_ = 0;
    std::uint64_t holds_ = 0;  // the stream's polls this machine has (sent, or received)
    net::KeysTaken guestKeys_;  // at a maker: the guest's keys, each taken once
    bool seatedNow_ = false;   // on the connection open now
    bool otherPresent_ = false;
    bool unreachable_ = false;
    std::optional<double> noRoomSince_;  // a watcher told its room is not there, since
    bool everSeated_ = false;
    std::optional<std::uint64_t> returned_;
    std::uint64_t seatedPolls_ = 0;
    // The first seat's polls and keys, and when: what came since is held to a game's pace.
    std::uint64_t firstPolls_ = 0;
    std::uint64_t firstKeys_ = 0;
    double firstSeatedAt_ = 0.0;
    std::optional<std::string> gone_;
    std::optional<RoomGone::Why> goneWhy_;  // when the relay said why
    bool otherLeft_ = false;
    bool distrusted_ = false;
    bool servesPage_ = false;
    std::deque<net::Message> early_;  // network play's messages that came before the game looked
    double heardAt_ = 0.0;
    double aliveSentAt_ = 0.0;
    double lastGood_ = 0.0;  // when the other player was last in reach
    double triedAt_ = 0.0;
    std::uint64_t dropped_ = 0;
};

}  // namespace tarven::online
