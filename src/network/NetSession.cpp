#include "network/NetSession.h"

#include <enet/enet.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <mutex>

#include "platform/SteadyClock.h"
#include "recording/RecordingFormat.h"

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

// ENet's global start, once for the process, however many sessions come and go.
void startEnet() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

std::string nameOf(const ENetAddress& address) {
    char ip[64] = "?";
    enet_address_get_host_ip(&address, ip, sizeof ip);
    return std::string(ip) + ":" + std::to_string(address.port);
}

}  // namespace

struct Session::Enet {
    ENetHost* host = nullptr;
    Traffic traffic;
    ~Enet() {
        if (host != nullptr) enet_host_destroy(host);
    }
};

Session::Session(std::unique_ptr<Enet> enet) : enet_(std::move(enet)) {}

Session::~Session() = default;

const Traffic& Session::traffic() const {
    enet_->traffic.bytesSent = enet_->host->totalSentData;
    enet_->traffic.bytesReceived = enet_->host->totalReceivedData;
    return enet_->traffic;
}

void Session::countDropped() { ++enet_->traffic.dropped; }

void Session::service(int milliseconds) {
    ENetEvent event;
    int wait = milliseconds;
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
    }
}

void Session::left(void* peer) {
    if (peer == peer_) {
        peer_ = nullptr;
        lost_ = true;
    }
}

void Session::send(const Message& message) {
    if (peer_ != nullptr) sendTo(peer_, message);
}

void Session::sendTo(void* peer, const Message& message) {
    const std::string bytes = encode(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(static_cast<ENetPeer*>(peer), 0, packet) != 0) enet_packet_destroy(packet);
}

void Session::dismiss(void* peer) { enet_peer_disconnect_later(static_cast<ENetPeer*>(peer), 0); }

void Session::flush() { enet_host_flush(enet_->host); }

void Session::close() {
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

void Session::serviceUntil(const std::function<bool()>& done, double seconds) {
    const double until = steadySeconds() + seconds;
    ENetEvent event;
    while (!done() && steadySeconds() < until && enet_host_service(enet_->host, &event, 10) >= 0) {
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
}

// --- the host ---

std::unique_ptr<HostSession> HostSession::listen(std::uint16_t port, std::uint64_t seed, std::string& error) {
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
    std::unique_ptr<HostSession> session(new HostSession(std::move(enet)));
    session->port_ = session->enet_->host->address.port;  // the one the system chose, for port 0
    session->seed_ = seed;
    return session;
}

void HostSession::joined(void*) {
    // A machine counts once it has said who it is.
}

void HostSession::received(void* from, Message message) {
    auto* peer = static_cast<ENetPeer*>(from);
    if (from == peer_) {
        if (std::holds_alternative<Key>(message) || std::holds_alternative<Desync>(message)) {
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
    } else if (peer_ != nullptr || lost_) {
        notes.push_back(who + " tried to join a game that has its players: refused");
        sendTo(from, Refuse{Refuse::Why::Full, kProtocolVersion});
        dismiss(from);
    } else {
        peer_ = from;
        peerName_ = who;
        sendTo(from, Welcome{kProtocolVersion, seed_});
        flush();
    }
}

// --- the guest ---

std::unique_ptr<GuestSession> GuestSession::join(const std::string& host, std::uint16_t port, double seconds,
                                                 std::string& error) {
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
    std::unique_ptr<GuestSession> session(new GuestSession(std::move(enet)));
    session->peerName_ = nameOf(address);
    const double until = steadySeconds() + seconds;
    while (!session->welcomed_ && !session->refused_ && !session->lost_ && steadySeconds() < until) {
        session->service(20);
    }
    if (session->refused_) {
        error = *session->refused_;
    } else if (!session->welcomed_) {
        error = "no game answered at " + session->peerName_;
    } else {
        return session;
    }
    enet_peer_reset(peer);
    return nullptr;
}

void GuestSession::joined(void* peer) {
    peer_ = peer;
    sendTo(peer, Hello{kProtocolVersion, std::string(thisProgramVersion())});
    flush();
}

void GuestSession::received(void* from, Message message) {
    if (from != peer_) {
        ++enet_->traffic.dropped;
        return;
    }
    if (!welcomed_) {
        if (const auto* welcome = std::get_if<Welcome>(&message)) {
            welcomed_ = true;
            seed_ = welcome->seed;
        } else if (const auto* refuse = std::get_if<Refuse>(&message)) {
            refused_ = refuse->why == Refuse::Why::Version
                           ? "the host runs network protocol version " + std::to_string(refuse->protocol) +
                                 ", this program version " + std::to_string(kProtocolVersion)
                           : "the host has a game with its players already";
        } else {
            ++enet_->traffic.dropped;
        }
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
