#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "network/NetMessages.h"

namespace tarven::net {

// What went over the wire, and what came that was not read.
struct Traffic {
    std::uint64_t messageBytesSent = 0;  // the messages alone
    std::uint64_t bytesSent = 0;      // UDP payload, ENet's own headers and acknowledgements included
    std::uint64_t bytesReceived = 0;
    std::uint64_t packetsSent = 0;    // UDP datagrams, each with its UDP and IP headers on the wire
    std::uint64_t packetsReceived = 0;
    std::uint64_t dropped = 0;        // messages malformed, oversized, out of order or from a stranger
};

// One end of a game's connection over ENet (UDP with reliable, ordered packets and
// timeouts): a host that waits for its one guest, or a guest that joined one. ENet stays
// in the source file.
class Session {
public:
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Takes in what arrived, waiting up to `milliseconds` for the first of it.
    void service(int milliseconds);
    // The messages of the other machine, in order, each read once.
    std::deque<Message> incoming;
    // Things to tell the player, one line each, once.
    std::vector<std::string> notes;
    bool connected() const { return peer_ != nullptr; }
    // The connection ended (ENet gave up on it, or the other machine left); the game may
    // go on over another.
    bool lost() const { return lost_; }
    // How long nothing has come from the other machine (ENet's own exchanges included):
    // since its last packet, or since the connection was lost.
    double quietSeconds() const;
    const std::string& peerName() const { return peerName_; }
    const Traffic& traffic() const;
    // A message that was read and found to make no sense where it came.
    void countDropped();

    void send(const Message& message);
    // Sends what waits now instead of at the next service.
    void flush();
    // Waits until the other machine has all that was sent to it (or ENet's timeout), then
    // says goodbye.
    void close();

protected:
    struct Enet;
    explicit Session(std::unique_ptr<Enet> enet);
    // A new connection; a message (decoded) from the peer `from`; a peer gone.
    virtual void joined(void* peer) = 0;
    virtual void received(void* from, Message message) = 0;
    virtual void left(void* peer);
    void sendTo(void* peer, const Message& message);
    void dismiss(void* peer);  // disconnects it once what was sent to it is out
    // Keeps ENet's exchanges going, and drops what arrives, until `done` or `seconds`.
    void serviceUntil(const std::function<bool()>& done, double seconds);

    void lose();

    std::unique_ptr<Enet> enet_;
    void* peer_ = nullptr;  // the other machine of the game, once it is one
    std::string peerName_;
    bool lost_ = false;
    double lostAt_ = 0.0;
};

// The machine that runs the game: it listens, takes the first guest whose protocol is
// its own and gives it a seat, held by a random token, and refuses every other. A guest
// that comes back with the token takes its seat again, over a new connection.
class HostSession : public Session {
public:
    // Listens on every address's `port` (0: one the system chooses); none, with the
    // reason, when it cannot.
    static std::unique_ptr<HostSession> listen(std::uint16_t port, std::uint64_t seed, std::string& error);
    std::uint16_t port() const { return port_; }
    // Once, after the guest came back: how many of the game's polls it holds.
    std::optional<std::uint64_t> takeReturn();

protected:
    using Session::Session;
    void joined(void* peer) override;
    void received(void* from, Message message) override;

private:
    void seat(void* peer, const std::string& who);

    std::uint16_t port_ = 0;
    std::uint64_t seed_ = 0;
    std::string token_;  // empty while the seat is free
    std::optional<std::uint64_t> returned_;
    std::uint64_t keysTaken_ = 0;  // the guest's keys that came
};

// The machine that joins: it replays the host's game.
class GuestSession : public Session {
public:
    // Connects and is welcomed within `seconds`; none, with one line saying why, when not.
    // With the token of a seat it held, it asks for that seat back.
    static std::unique_ptr<GuestSession> join(const std::string& host, std::uint16_t port, double seconds,
                                              std::string& error, const std::string& token = {});
    std::uint64_t seed() const { return seed_; }
    // The seat's secret, from the host's welcome.
    const std::string& token() const { return token_; }
    // After a lost connection: tries a new one to the same host, asking for the seat back
    // with `holds` polls of the game here. Connected again once the host welcomes it; lost
    // again when the try fails.
    void reconnect(std::uint64_t holds);
    // The number of this machine's next key, as the host's last welcome said.
    std::uint64_t keysTaken() const { return keysTaken_; }
    // Once, after the host welcomed this machine back over a new connection.
    bool takeReturn() { return std::exchange(returned_, false); }
    // The host refused the seat back; the game cannot go on.
    const std::optional<std::string>& refused() const { return refused_; }

protected:
    using Session::Session;
    void joined(void* peer) override;
    void received(void* from, Message message) override;
    void left(void* peer) override;

private:
    void* connecting_ = nullptr;  // a connection not yet welcomed
    std::uint64_t seed_ = 0;
    std::string token_;
    std::uint64_t holds_ = 0;
    std::uint64_t keysTaken_ = 0;
    bool welcomed_ = false;
    bool returned_ = false;
    std::optional<std::string> refused_;
};

// "HOST" or "HOST:PORT", a name or an IPv4 address (ENet 1.3 speaks IPv4 only).
struct Address {
    std::string host;
    std::uint16_t port = kDefaultPort;
};
std::optional<Address> parseAddress(const std::string& text);

}  // namespace tarven::net
