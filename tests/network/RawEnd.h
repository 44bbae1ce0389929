#pragma once
#include <enet/enet.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "stream/NetMessages.h"

namespace tarven::net::test {

// One end of a connection that says whatever a test wants, in ENet's words: a host or a
// guest of any protocol, or of none.
struct RawEnd {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    ~RawEnd() {
        if (host != nullptr) enet_host_destroy(host);
    }
    // Listens on 127.0.0.1, on a port the system chooses; false when it cannot.
    bool listenOnLoopback() {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = 0;
        host = enet_host_create(&address, 2, 1, 0, 0);
        return host != nullptr;
    }
    std::uint16_t port() const { return host->address.port; }
    void send(const Message& message) {
        const std::string bytes = encode(message);
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    // Services for up to `ms`; the messages that came.
    std::vector<Message> take(int ms) {
        std::vector<Message> got;
        ENetEvent event;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (enet_host_service(host, &event, 5) <= 0) continue;
            if (event.type == ENET_EVENT_TYPE_CONNECT) peer = event.peer;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                if (auto m = decode({reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength})) {
                    got.push_back(*m);
                }
                enet_packet_destroy(event.packet);
            }
        }
        return got;
    }
};

}  // namespace tarven::net::test
