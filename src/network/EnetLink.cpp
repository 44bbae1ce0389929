#include "network/EnetLink.h"

#include <enet/enet.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <mutex>
#include <utility>

#include "platform/SteadyClock.h"
#include "recording/Recorder.h"
#include "secrets/Secrets.h"
#include "stream/RecordingFormat.h"

namespace tarven::net {

namespace {

// ENet gives up on a peer that has not answered for this long (a few seconds), and
// never sooner than the minimum, however short the round trip. Its wait before resending
// doubles with each loss and knows no ceiling, so a packet lost some seven times running
// ends the game: rare when a link loses one packet in ten, common when it loses one in
// four, and both sides then say the connection was lost.
constexpr enet_uint32 kTimeoutLimit = 32;
constexpr enet_uint32 kTimeoutMinimumMs = 5000;
constexpr enet_uint32 kTimeoutMaximumMs = 8000;
constexpr double kGoodbyeSeconds = 0.5;
// Room for the guest, and for strangers to be refused while it plays.
constexpr std::size_t kPeers = 8;

// ENet's global start, once for the process, however many links come and go.
void startEnet() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

// 128 bits from the system's secure source, in hex.
std::string newToken() { return secrets::newHexToken(kTokenLength / 2); }


std::string nameOf(const ENetAddress& address) {
    char ip[64] = "?";
    enet_address_get_host_ip(&address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(address.port);
}

}  // namespace

struct EnetLink::Enet {
    ENetHost* host = nullptr;
    ENetAddress address{};  // the host's, at a guest
    double heardAt = 0.0;   // when the peer's last packet came, on the steady clock
    Traffic traffic;
    ~Enet() {
        if (host != nullptr) enet_host_destroy(host);
    }
};

EnetLink::EnetLink(std::unique_ptr<Enet> enet) : enet_(std::move(enet)) {}

EnetLink::~EnetLink() = default;

const Traffic& EnetLink::traffic() const {
    enet_->traffic.bytesSent = enet_->host->totalSentData;
    enet_->traffic.bytesReceived = enet_->host->totalReceivedData;
    enet_->traffic.packetsSent = enet_->host->totalSentPackets;
    enet_->traffic.packetsReceived = enet_->host->totalReceivedPackets;
    return enet_->traffic;
}

void EnetLink::countDropped() { ++enet_->traffic.dropped; }

double EnetLink::quietSeconds() const {
    if (peer_ == nullptr) return steadySeconds() - enet_->heardAt;
    const auto* peer = static_cast<const ENetPeer*>(peer_);
    const enet_uint32 now = enet_time_get();
    const enet_uint32 since = now - peer->lastReceiveTime;  // wraps as ENet's clock does
    return since < 0x80000000u ? since / 1000.0 : 0.0;
}

void EnetLink::lose() {
    peer_ = nullptr;
    lost_ = true;
}

void EnetLink::service(int milliseconds) {
    ENetEvent event;
    int wait = milliseconds;
    // ENet forgets when it last heard a peer it gives up on; the quiet began then, not at
    // the giving up.
    const auto noteHeard = [this] {
        if (peer_ != nullptr) enet_->heardAt = steadySeconds() - quietSeconds();
    };
    noteHeard();
    while (enet_host_service(enet_->host, &event, static_cast<enet_uint32>(wait)) > 0) {
        wait = 0;
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                enet_peer_timeout(event.peer, kTimeoutLimit, kTimeoutMinimumMs, kTimeoutMaximumMs);
                joined(event.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                const std::string_view bytes(reinterpret_cast<const char*>(event.packet->data),
                                             event.packet->dataLength);
                std::optional<Message> message = decode(bytes);
                enet_packet_destroy(event.packet);
                if (message) {
                    received(event.peer, std::move(*message));
                } else {
                    ++enet_->traffic.dropped;
                }
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: left(event.peer); break;
            case ENET_EVENT_TYPE_NONE: break;
        }
        noteHeard();
    }
}

void EnetLink::left(void* peer) {
    if (peer == peer_) lose();
}

void EnetLink::send(const Message& message) {
    if (peer_ != nullptr) sendTo(peer_, message);
}

void EnetLink::sendTo(void* peer, const Message& message) {
    const std::string bytes = encode(message);
    enet_->traffic.messageBytesSent += bytes.size();
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(static_cast<ENetPeer*>(peer), 0, packet) != 0) enet_packet_destroy(packet);
}

void EnetLink::dismiss(void* peer) { enet_peer_disconnect_later(static_cast<ENetPeer*>(peer), 0); }

void EnetLink::flush() { enet_host_flush(enet_->host); }

void EnetLink::close() {
    if (peer_ == nullptr) return;
    ENetPeer* peer = static_cast<ENetPeer*>(peer_);
    peer_ = nullptr;
    // What was sent goes before the goodbye, resent until the peer has it: the last polls
    // and the end of the game must arrive, over a lossy link too. ENet gives up on a peer
    // that stays silent by its own timeout, so this waits no longer than that.
    enet_peer_disconnect_later(peer, 0);
    serviceUntil([peer] { return peer->state != ENET_PEER_STATE_DISCONNECT_LATER; },
                 (kTimeoutMaximumMs + 1000) / 1000.0);
    // The goodbye itself is a courtesy: the peer usually hears it within a round trip,
    // rather than by its timeout, but it has all it needs either way.
    serviceUntil([peer] { return peer->state == ENET_PEER_STATE_DISCONNECTED; }, kGoodbyeSeconds);
}

void EnetLink::serviceUntil(const std::function<bool()>& done, double seconds) {
    const double until = steadySeconds() + seconds;
    ENetEvent event;
    while (!done() && steadySeconds() < until && enet_host_service(enet_->host, &event, 10) >= 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
}

// --- the host ---

std::unique_ptr<EnetHostLink> EnetHostLink::listen(std::uint16_t port, std::uint64_t seed, std::string& error) {
    startEnet();
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    auto enet = std::make_unique<Enet>();
    enet->host = enet_host_create(&address, kPeers, 1, 0, 0);
    if (enet->host == nullptr) {
        error = "cannot listen on port " + std::to_string(port) + " (is another game there?)";
        return nullptr;
    }
    std::unique_ptr<EnetHostLink> link(new EnetHostLink(std::move(enet)));
    link->port_ = link->enet_->host->address.port;  // the one the system chose, for port 0
    link->seed_ = seed;
    return link;
}

void EnetHostLink::joined(void*) {
    // A machine counts once it has said who it is.
}

std::optional<std::uint64_t> EnetHostLink::takeReturn() { return std::exchange(returned_, std::nullopt); }

void EnetHostLink::seat(void* peer, const std::string& who) {
    peer_ = peer;
    peerName_ = who;
    lost_ = false;
    enet_->heardAt = steadySeconds();
    sendTo(peer, Welcome{kProtocolVersion, seed_, seat_.text(), guestKeys_.next()});
    flush();
}

void EnetHostLink::received(void* from, Message message) {
    auto* peer = static_cast<ENetPeer*>(from);
    if (from == peer_) {
        if (const auto* key = std::get_if<Key>(&message)) {
            // A key sent again over a new connection is taken once; after a gap, the keys
            // lost with the old connection are lost.
            if (guestKeys_.take(key->number)) incoming.push_back(std::move(message));
        } else if (std::holds_alternative<Desync>(message)) {
            incoming.push_back(std::move(message));
        } else {
            ++enet_->traffic.dropped;
        }
        return;
    }
    const auto* hello = std::get_if<Hello>(&message);
    if (hello == nullptr) {
        ++enet_->traffic.dropped;
        dismiss(from);
        return;
    }
    const std::string who = nameOf(peer->address);
    if (hello->protocol != kProtocolVersion) {
        notes.push_back(who + " runs network protocol version " + std::to_string(hello->protocol) +
                        ", this program version " + std::to_string(kProtocolVersion) + ": refused");
        sendTo(from, Refuse{Refuse::Why::Version, kProtocolVersion});
        dismiss(from);
    } else if (seat_.free()) {
        seat_ = secrets::SeatToken(newToken());
        seat(from, who);
    } else if (seat_.heldBy(hello->token)) {
        // The guest is back, over a new connection; the old one, if ENet has not given up
        // on it yet, is dead.
        if (peer_ != nullptr) enet_peer_reset(static_cast<ENetPeer*>(peer_));
        notes.push_back(who + " came back to the game");
        returned_ = hello->holds;
        seat(from, who);
    } else {
        notes.push_back(who + " tried to join a game that has its players: refused");
        sendTo(from, Refuse{Refuse::Why::Full, kProtocolVersion});
        dismiss(from);
    }
}

// --- the guest ---

std::unique_ptr<EnetGuestLink> EnetGuestLink::join(const std::string& host, std::uint16_t port, double seconds,
                                                 std::string& error, const std::string& token) {
    startEnet();
    ENetAddress address{};
    if (enet_address_set_host(&address, host.c_str()) != 0) {
        error = "cannot find the host '" + host + "'";
        return nullptr;
    }
    address.port = port;
    auto enet = std::make_unique<Enet>();
    enet->host = enet_host_create(nullptr, 1, 1, 0, 0);
    if (enet->host == nullptr) {
        error = "cannot open a network socket";
        return nullptr;
    }
    ENetPeer* peer = enet_host_connect(enet->host, &address, 1, 0);
    if (peer == nullptr) {
        error = "cannot connect to " + host;
        return nullptr;
    }
    enet->address = address;
    std::unique_ptr<EnetGuestLink> link(new EnetGuestLink(std::move(enet)));
    link->peerName_ = nameOf(address);
    link->connecting_ = peer;
    link->seat_ = secrets::SeatToken(token.substr(0, kTokenLength));
    const double until = steadySeconds() + seconds;
    while (!link->welcomed_ && !link->refused_ && !link->lost_ && steadySeconds() < until) {
        link->service(20);
    }
    if (link->refused_) {
        error = *link->refused_;
    } else if (!link->welcomed_) {
        error = "no game answered at " + link->peerName_;
    } else {
        return link;
    }
    enet_peer_reset(peer);
    return nullptr;
}

void EnetGuestLink::reconnect(std::uint64_t holds) {
    if (peer_ != nullptr || connecting_ != nullptr || refused_) return;
    holds_ = holds;
    connecting_ = enet_host_connect(enet_->host, &enet_->address, 1, 0);
    // A try that gets no answer fails by ENet's timeout, and the next one begins.
    if (connecting_ != nullptr) {
        enet_peer_timeout(static_cast<ENetPeer*>(connecting_), kTimeoutLimit, kTimeoutMinimumMs, kTimeoutMaximumMs);
    }
}

void EnetGuestLink::joined(void* peer) {
    if (peer != connecting_) return;
    sendTo(peer, Hello{kProtocolVersion, std::string(thisProgramVersion()), seat_.text(), holds_});
    flush();
}

void EnetGuestLink::left(void* peer) {
    if (peer == connecting_) {
        connecting_ = nullptr;
        if (!welcomed_) lost_ = true;  // the first try: nobody answered
        return;
    }
    EnetLink::left(peer);
}

void EnetGuestLink::received(void* from, Message message) {
    if (from == connecting_ && from != nullptr) {
        if (const auto* welcome = std::get_if<Welcome>(&message)) {
            // Back to a game: the same game, or none.
            if (welcomed_ && (welcome->seed != seed_ || !seat_.heldBy(welcome->token))) {
                refused_ = "the host has another game now";
                dismiss(from);
                connecting_ = nullptr;
                return;
            }
            returned_ = welcomed_;
            welcomed_ = true;
            seed_ = welcome->seed;
            seat_ = secrets::SeatToken(welcome->token);
            keysTaken_ = welcome->keys;
            peer_ = from;
            connecting_ = nullptr;
            lost_ = false;
            enet_->heardAt = steadySeconds();
        } else if (const auto* refuse = std::get_if<Refuse>(&message)) {
            refused_ = refuse->why == Refuse::Why::Version
                           ? "the host runs network protocol version " + std::to_string(refuse->protocol) +
                                 ", this program version " + std::to_string(kProtocolVersion)
                           : "the host has a game with its players already";
            connecting_ = nullptr;
        } else {
            ++enet_->traffic.dropped;
        }
        return;
    }
    if (from != peer_ || peer_ == nullptr) {
        ++enet_->traffic.dropped;
        return;
    }
    if (std::holds_alternative<Hello>(message) || std::holds_alternative<Welcome>(message) ||
        std::holds_alternative<Refuse>(message) || std::holds_alternative<Key>(message)) {
        ++enet_->traffic.dropped;
        return;
    }
    incoming.push_back(std::move(message));
}

std::optional<Address> parseAddress(const std::string& text) {
    Address address;
    const std::size_t colon = text.rfind(':');
    address.host = text.substr(0, colon);
    if (address.host.empty()) return std::nullopt;
    if (colon != std::string::npos) {
        const std::string_view port = std::string_view(text).substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535) return std::nullopt;
        address.port = static_cast<std::uint16_t>(value);
    }
    return address;
}

}  // namespace tarven::net
