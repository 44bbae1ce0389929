#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "netplay/NetLink.h"
#include "secrets/SeatToken.h"
#include "stream/KeyNumbers.h"
#include "stream/NetMessages.h"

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
class EnetLink : public virtual Link {
public:
    ~EnetLink() override;
    EnetLink(const EnetLink&) = delete;
    EnetLink& operator=(const EnetLink&) = delete;

    void service(int milliseconds) override;
    bool connected() const override { return peer_ != nullptr; }
    // ENet gave up on the connection, or the other machine left.
    bool lost() const override { return lost_; }
    // ENet's own exchanges count as signs of the other machine.
    double quietSeconds() const override;
    const std::string& peerName() const override { return peerName_; }
    const Traffic& traffic() const;
    void countDropped() override;

    void send(const Message& message) override;
    void flush() override;
    // Waits until the other machine has all that was sent to it (or ENet's timeout), then
    // says goodbye.
    void close() override;

protected:
    struct Enet;
    explicit EnetLink(std::unique_ptr<Enet> enet);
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
class EnetHostLink : public EnetLink, public HostLink {
public:
    // Listens on every address's `port` (0: one the system chooses); none, with the
    // reason, when it cannot.
    static std::unique_ptr<EnetHostLink> listen(std::uint16_t port, std::uint64_t seed, std::string& error);
    std::uint16_t port() const { return port_; }
    std::string waitingLine() const override { return "waiting for a player on port " + std::to_string(port_); }
    std::optional<std::uint64_t> takeReturn() override;

protected:
    using EnetLink::EnetLink;
    void joined(void* peer) override;
    void received(void* from, Message message) override;

private:
    void seat(void* peer, const std::string& who);

    std::uint16_t port_ = 0;
    std::uint64_t seed_ = 0;
    secrets::SeatToken seat_;  // free until the first guest
    std::optional<std::uint64_t> returned_;
    KeysTaken guestKeys_;
};

// The machine that joins: it replays the host's game.
class EnetGuestLink : public EnetLink, public GuestLink {
public:
    // Connects and is welcomed within `seconds`; none, with one line saying why, when not.
    // With the token of a seat it held, it asks for that seat back.
    static std::unique_ptr<EnetGuestLink> join(const std::string& host, std::uint16_t port, double seconds,
                                              std::string& error, const std::string& token = {});
    std::uint64_t seed() const override { return seed_; }
    // The seat's secret, from the host's welcome.
    const std::string& token() const { return seat_.text(); }
    // After a lost connection: tries a new one to the same host, asking for the seat back
    // with `holds` polls of the game here. Connected again once the host welcomes it; lost
    // again when the try fails.
    void reconnect(std::uint64_t holds) override;
    // The number of this machine's next key, as the host's last welcome said.
    std::uint64_t keysTaken() const override { return keysTaken_; }
    // Once, after the host welcomed this machine back over a new connection.
    bool takeReturn() override { return std::exchange(returned_, false); }
    // The host refused the seat back; the game cannot go on.
    const std::optional<std::string>& refused() const override { return refused_; }

protected:
    using EnetLink::EnetLink;
    void joined(void* peer) override;
    void received(void* from, Message message) override;
    void left(void* peer) override;

private:
    void* connecting_ = nullptr;  // a connection not yet welcomed
    std::uint64_t seed_ = 0;
    secrets::SeatToken seat_;  // the one it held, asked back; the one the host gave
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
