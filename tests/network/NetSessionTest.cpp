#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <string>
#include <thread>

#include "network/NetSession.h"

namespace tarven::net {
namespace {

// Port 0 lets the system choose a free port, so tests do not collide; callers ask port() for the
// real one. The seed 4242 is what a guest should be told on joining.
std::unique_ptr<HostSession> listening() {
    std::string error;
    auto host = HostSession::listen(0, 4242, error);
    EXPECT_TRUE(host) << error;
    return host;
}

// Joins on another thread while the host services its end.
std::unique_ptr<GuestSession> joinWhileHostServes(HostSession& host, std::string& error,
                                                 std::uint16_t protocol = kProtocolVersion) {
    // join waits for the host's answer, and the host answers only while it is serviced, so a
    // single thread could not do both.
    std::unique_ptr<GuestSession> guest;
    std::thread joiner([&] { guest = GuestSession::join("127.0.0.1", host.port(), 5.0, error, protocol); });
    // A second more than the 5.0 given to join, so that the join gives up before the servicing
    // does.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < until && (error.empty() && !guest)) host.service(5);
    joiner.join();
    for (int i = 0; i < 20; ++i) host.service(5);  // what the guest sent last
    return guest;
}

TEST(NetSession, AGuestJoinsWithTheSeedAndTheirKeysArrive) {
    auto host = listening();
    std::string error;
    auto guest = joinWhileHostServes(*host, error);
    ASSERT_TRUE(guest) << error;
    EXPECT_TRUE(host->connected());
    EXPECT_EQ(guest->seed(), 4242u);
    // Only the front of the name is compared, as the system chooses the guest's port.
    EXPECT_EQ(host->peerName().rfind("127.0.0.1:", 0), 0u) << host->peerName();

    guest->send(Key{"4"});
    guest->flush();
    for (int i = 0; i < 100 && host->incoming.empty(); ++i) host->service(10);
    ASSERT_EQ(host->incoming.size(), 1u);
    EXPECT_EQ(std::get<Key>(host->incoming.front()).key, "4");
}

TEST(NetSession, AThirdMachineAndAnotherProtocolAreRefusedWithALineOnBothSides) {
    auto host = listening();
    std::string error;
    auto stranger = joinWhileHostServes(*host, error, kProtocolVersion + 1);
    EXPECT_FALSE(stranger);
    EXPECT_EQ(error, "the host runs network protocol version 1, this program version 1") << error;
    ASSERT_EQ(host->notes.size(), 1u);
    EXPECT_NE(host->notes[0].find("runs network protocol version 2, this program version 1: refused"),
              std::string::npos)
        << host->notes[0];
    EXPECT_FALSE(host->connected());
    host->notes.clear();

    // The helper services the host only while error is empty. The stranger's line left in it would
    // end that loop at once, and this guest's join would go unanswered.
    error.clear();
    auto guest = joinWhileHostServes(*host, error);
    ASSERT_TRUE(guest) << error;
    error.clear();
    // guest is still held here, and that is what keeps the seat taken while the third machine
    // tries.
    auto third = joinWhileHostServes(*host, error);
    EXPECT_FALSE(third);
    EXPECT_EQ(error, "the host has a game with its players already");
    // The notes were last cleared before the accepted guest joined, so a count of one also shows
    // that an accepted join leaves no note.
    ASSERT_EQ(host->notes.size(), 1u);
    EXPECT_NE(host->notes[0].find("tried to join a game that has its players: refused"), std::string::npos);
    EXPECT_TRUE(host->connected());
}

// A client that speaks raw ENet: says hello like a guest, then sends what it likes.
struct RawGuest {
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetPeer* peer = nullptr;
    // Destroying the host frees its peers too, so peer needs no release of its own.
    ~RawGuest() { enet_host_destroy(host); }
    void connect(HostSession& server) {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = server.port();
        peer = enet_host_connect(host, &address, 1, 0);
        ENetEvent event;
        // Both ends sit on this thread and the handshake goes back and forth between them, so each
        // pass services the server and then the client. The hello has to wait for the connect
        // event, since ENet refuses a send before it.
        for (int i = 0; i < 200; ++i) {
            server.service(1);
            if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) break;
        }
        send(encode(Hello{}));
        for (int i = 0; i < 100 && !server.connected(); ++i) pump(server);
    }
    void send(const std::string& bytes) {
        // ENet copies the bytes into the packet, so a temporary string may be passed. Reliable
        // packets on one channel arrive in the order they were sent.
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    void pump(HostSession& server) {
        ENetEvent event;
        while (enet_host_service(host, &event, 1) > 0) {
            // A received packet belongs to the caller and would leak if it were not destroyed,
            // even though its content is not wanted here.
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        }
        server.service(5);
    }
};

TEST(NetSession, MalformedPacketsAreDroppedAndCountedAndTheGameGoesOn) {
    auto host = listening();
    RawGuest raw;
    raw.connect(*host);
    ASSERT_TRUE(host->connected());
    const std::string bad[] = {
        "",                                  // nothing
        "\x63 not a message",                // no such kind
        encode(Key{"4"}).substr(0, 2),       // cut short
        encode(Key{"4"}) + "trailing",       // too long
        std::string(20000, '\x07'),          // oversized
        encode(Welcome{1, 9}),               // the host's to say, not the guest's
        encode(Polls{0, {{1, "a"}}}),        // the guest sends no polls
        encode(Hello{}),                     // said already
    };
    for (const std::string& bytes : bad) raw.send(bytes);
    // The good key goes last: as the order is kept, its arrival means the host has already been
    // through the eight bad packets. One message in incoming and eight dropped then account for
    // all nine.
    raw.send(encode(Key{"4"}));
    for (int i = 0; i < 100 && host->incoming.empty(); ++i) raw.pump(*host);
    ASSERT_EQ(host->incoming.size(), 1u);
    EXPECT_EQ(std::get<Key>(host->incoming.front()).key, "4");
    EXPECT_EQ(host->traffic().dropped, std::size(bad));
    EXPECT_TRUE(host->connected());
}

TEST(NetSession, NobodyListeningIsOneLine) {
    std::string error;
    auto host = listening();
    // Taken from a host that is then closed, which gives a port where nothing should be listening.
    const std::uint16_t port = host->port();
    host.reset();
    EXPECT_FALSE(GuestSession::join("127.0.0.1", port, 1.0, error));
    EXPECT_EQ(error, "no game answered at 127.0.0.1:" + std::to_string(port));
    // Names ending in .invalid are reserved never to resolve. error still holds the line from the
    // join before, so the check below also shows that a new failure replaces it.
    EXPECT_FALSE(GuestSession::join("no-such-host.invalid", port, 1.0, error));
    EXPECT_EQ(error, "cannot find the host 'no-such-host.invalid'");
}

}  // namespace
}  // namespace tarven::net
