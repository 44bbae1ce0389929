#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "netplay/NetLink.h"
#include "online/Channel.h"
#include "stream/RoomMessages.h"
#include "platform/SteadyClock.h"

namespace tarven::online {

// Where a room is, and the seat in it: what a machine needs to come back to its seat
// (a page keeps it for its tab, the desktop in memory).
struct Seat {
    std::string url;  // the relay's WebSocket: "ws://host:7437/play"
    std::string code;
    std::string token;
    Role role = Role::Guest;
};

// "ws://host:port" or "wss://…", with or without "/play": the relay's WebSocket URL with
// its path; none when it is not one.
std::optional<std::string> playUrl(const std::string& server);
// A web page's address as a `page` setting takes it: "http://…" or "https://…", with
// nothing in it that would end or change the address it is put in.
bool isPageAddress(const std::string& page);
// The address that joins room `code` of the relay at `url`, for the other player: the page
// `page` (one that serves the game, "https://host/tarven/"), naming the relay unless it is
// the page's own; else, when the relay serves the game's page itself, the relay's:
// "http://host:port/?room=CODE". None when no page is known.
std::optional<std::string> roomLink(const std::string& url, const std::string& code, bool relayServesPage,
                                    const std::string& page = {});
// The relay's address as a person types it after --server: "ws://host:port".
std::string serverOf(const std::string& url);

// How long a link waits: for the relay's answer at the start, and for news on a link
// before it is taken for dead. Tests shorten them.
struct RoomTimes {
    double answerSeconds = 10.0;
    double deadLinkSeconds = 3.0;    // nothing from the relay this long: the link died
    double aliveEverySeconds = 1.0;  // an Alive when nothing else went
    double retryEverySeconds = 1.0;  // a dead link is tried again this often
    // A game polls at most 250 times a second: a relay whose stream runs further ahead of
    // the time since this machine was seated (and 10 s more) is not believed. Headless
    // machines in tests play unpaced.
    double mostPollsPerSecond = 1000.0;
};

// Why a room link could not be had: a line for the player, and, when the relay said the
// room or the seat is no more (rather than being out of reach), its reason, to decide on.
struct RoomError {
    std::string words;
    std::optional<RoomGone::Why> gone = std::nullopt;
};

class RoomConnection;

// The room's maker: it runs the game. It reconnects by itself when the relay's link dies,
// and asks for its seat back.
class RoomHostLink final : public net::HostLink {
public:
    // Makes a room on the relay at `url`; none, with one line saying why, when the relay
    // does not answer within the time or refuses.
    static std::unique_ptr<RoomHostLink> make(ChannelOpener opener, const std::string& url, std::uint64_t seed,
                                              RoomError& error, RoomTimes times = {});
    // Takes up the seat of a maker that was closed (a page reloaded): the game read so far
    // comes from the room, as resumedStream().
    static std::unique_ptr<RoomHostLink> rejoin(ChannelOpener opener, const Seat& seat, RoomError& error,
                                                RoomTimes times = {});
    ~RoomHostLink() override;

    const Seat& seat() const;
    std::uint64_t seed() const;

    void service(int milliseconds) override;
    bool connected() const override;
    bool lost() const override;
    double quietSeconds() const override;
    std::optional<std::string> gone() const override;
    bool distrusted() const override;
    bool relayUnreachable() const override;
    bool otherLeft() const override;
    // The relay serves the game's page at its own address: the room's link is there.
    bool servesPage() const;
    const std::string& peerName() const override;
    void countDropped() override;
    void send(const net::Message& message) override;
    void flush() override;
    void close() override;

    std::string waitingLine() const override;
    std::optional<std::uint64_t> takeReturn() override;
    const Recording& resumedStream() const override;

private:
    explicit RoomHostLink(std::unique_ptr<RoomConnection> connection);
    std::unique_ptr<RoomConnection> connection_;
    Recording resumed_;
};

// The room's guest, or one of its watchers: it replays the maker's game.
class RoomGuestLink final : public net::GuestLink {
public:
    // Joins the room `code` (as its guest, or watching it); none, with one line saying why
    // ("that room is full").
    static std::unique_ptr<RoomGuestLink> join(ChannelOpener opener, const std::string& url, const std::string& code,
                                               Role role, RoomError& error, RoomTimes times = {});
    // Takes up the seat of a guest that was closed (a page reloaded), from the start of the
    // game.
    static std::unique_ptr<RoomGuestLink> rejoin(ChannelOpener opener, const Seat& seat, RoomError& error,
                                                 RoomTimes times = {});
    ~RoomGuestLink() override;

    const Seat& seat() const;

    void service(int milliseconds) override;
    bool connected() const override;
    bool lost() const override;
    double quietSeconds() const override;
    std::optional<std::string> gone() const override;
    bool distrusted() const override;
    bool relayUnreachable() const override;
    bool otherLeft() const override;
    // The relay serves the game's page at its own address: the room's link is there.
    bool servesPage() const;
    const std::string& peerName() const override;
    void countDropped() override;
    void send(const net::Message& message) override;
    void flush() override;
    void close() override;

    std::uint64_t seed() const override;
    void reconnect(std::uint64_t holds) override;
    std::uint64_t keysTaken() const override;
    bool takeReturn() override;
    const std::optional<std::string>& refused() const override;
    bool watching() const override;

private:
    explicit RoomGuestLink(std::unique_ptr<RoomConnection> connection);
    std::unique_ptr<RoomConnection> connection_;
};

}  // namespace tarven::online
