/*
 * Plays network games over the loopback address between an EnetHostLink and either an
 * EnetGuestLink or an end that sends raw packets. The host makes progress only when service is
 * called, so each test keeps calling it while the other end joins or sends, and then looks at what
 * it gathered: incoming, notes, the count of dropped packets and takeReturn. Between them the
 * tests cover joining, refusing, bad packets and coming back to a held seat.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "RawEnd.h"
#include "network/EnetLink.h"

namespace tarven::net {
namespace {

// Port 0 lets the system pick a free one, which tests then ask for with port(), so runs side by
// side do not collide. 4242 is the seed that a guest must be given.
std::unique_ptr<EnetHostLink> listening() {
    std::string error;
    auto host = EnetHostLink::listen(0, 4242, error);
    EXPECT_TRUE(host) << error;
    return host;
}

// Joins on another thread while the host services its end.
std::unique_ptr<EnetGuestLink> joinWhileHostServes(EnetHostLink& host, std::string& error, const std::string& token = {}) {
    std::unique_ptr<EnetGuestLink> guest;
    std::thread joiner([&] { guest = EnetGuestLink::join("127.0.0.1", host.port(), 5.0, error, token); });
    // One second more than the 5.0 given to join, so the host is still being served when a slow
    // join gives up.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (std::chrono::steady_clock::now() < until && (error.empty() && !guest)) host.service(5);
    // The thread writes to guest and error by reference, so it must have ended before this
    // function returns either.
    joiner.join();
    for (int i = 0; i < 20; ++i) host.service(5);  // what the guest sent last
    return guest;
}

TEST(EnetLink, AGuestJoinsWithTheSeedAndTheirKeysArrive) {
    auto host = listening();
    std::string error;
    auto guest = joinWhileHostServes(*host, error);
    ASSERT_TRUE(guest) << error;
    EXPECT_TRUE(host->connected());
    EXPECT_EQ(guest->seed(), 4242u);
    // rfind from position 0 can match only at the start, so this checks the prefix; the port after
    // it differs from run to run.
    EXPECT_EQ(host->peerName().rfind("127.0.0.1:", 0), 0u) << host->peerName();

    guest->send(Key{0, "4"});
    guest->flush();
    for (int i = 0; i < 100 && host->incoming.empty(); ++i) host->service(10);
    ASSERT_EQ(host->incoming.size(), 1u);
    EXPECT_EQ(std::get<Key>(host->incoming.front()).key, "4");
}

// A client that speaks raw ENet: says hello like a guest of any protocol, then sends what
// it likes; it keeps what the host says.
struct RawGuest {
    // No address of its own, one peer, one channel and no bandwidth limits.
    ENetHost* host = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetPeer* peer = nullptr;
    std::vector<Message> heard;
    ~RawGuest() { enet_host_destroy(host); }
    // Until the host takes it as its guest or answers otherwise.
    void connect(EnetHostLink& server, const Hello& hello = {}) {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = server.port();
        peer = enet_host_connect(host, &address, 1, 0);
        ENetEvent event;
        // Both ends run on this one thread, so they take turns: neither would ever see the other's
        // half of the handshake if one simply waited.
        for (int i = 0; i < 200; ++i) {
            server.service(1);
            if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) break;
        }
        send(encode(hello));
        // Stops when the host has taken this end as its guest or has said anything, which covers a
        // refusal as well.
        for (int i = 0; i < 100 && !server.connected() && heard.empty(); ++i) pump(server);
    }
    void send(const std::string& bytes) {
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        // Sends at once; otherwise the packet would wait until this end is next serviced.
        enet_host_flush(host);
    }
    void pump(EnetHostLink& server) {
        ENetEvent event;
        while (enet_host_service(host, &event, 1) > 0) {
            if (event.type != ENET_EVENT_TYPE_RECEIVE) continue;
            if (auto m = decode({reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength})) {
                heard.push_back(*m);
            }
            // A received packet belongs to the receiver and has to be freed, whether or not it
            // could be decoded.
            enet_packet_destroy(event.packet);
        }
        server.service(5);
    }
};

TEST(EnetLink, AGuestOfAnotherProtocolAndAThirdMachineAreRefusedWithALineOnBothSides) {
    auto host = listening();
    RawGuest newer;
    newer.connect(*host, Hello{kProtocolVersion + 1, "a later Tarven", {}, 0});
    ASSERT_EQ(newer.heard.size(), 1u);
    EXPECT_EQ(newer.heard[0], Message(Refuse{Refuse::Why::Version, kProtocolVersion}));
    ASSERT_EQ(host->notes.size(), 1u);
    const std::string later = std::to_string(kProtocolVersion + 1), own = std::to_string(kProtocolVersion);
    EXPECT_NE(host->notes[0].find("runs network protocol version " + later + ", this program version " + own + ": refused"),
              std::string::npos)
        << host->notes[0];
    EXPECT_FALSE(host->connected());
    // Emptied so that the count of one note further down covers the third machine alone.
    host->notes.clear();

    // The host still takes a guest of its own protocol, and then nobody else.
    std::string error;
    auto guest = joinWhileHostServes(*host, error);
    ASSERT_TRUE(guest) << error;
    // The helper serves the host only while error is empty, so an old message would end its loop
    // at once.
    error.clear();
    auto third = joinWhileHostServes(*host, error);
    EXPECT_FALSE(third);
    EXPECT_EQ(error, "the host has a game with its players already");
    ASSERT_EQ(host->notes.size(), 1u);
    EXPECT_NE(host->notes[0].find("tried to join a game that has its players: refused"), std::string::npos);
    EXPECT_TRUE(host->connected());
}

TEST(EnetLink, AGuestAtAHostOfAnotherProtocolIsToldBothVersions) {
    test::RawEnd newer;
    ASSERT_TRUE(newer.listenOnLoopback());
    std::string error;
    std::unique_ptr<EnetGuestLink> guest;
    // join blocks until it is answered, so it runs on its own thread while this one plays the host
    // by hand.
    std::thread joiner([&] { guest = EnetGuestLink::join("127.0.0.1", newer.port(), 5.0, error); });
    std::optional<Hello> hello;
    for (int i = 0; i < 100 && !hello; ++i) {
        for (const Message& m : newer.take(20)) {
            if (const auto* h = std::get_if<Hello>(&m)) hello = *h;
        }
    }
    if (hello) newer.send(Refuse{Refuse::Why::Version, kProtocolVersion + 1});
    // Joined before the ASSERT below can leave the test: destroying a thread that is still
    // joinable ends the program.
    joiner.join();
    ASSERT_TRUE(hello) << error;
    EXPECT_EQ(hello->protocol, kProtocolVersion);
    EXPECT_FALSE(guest);
    EXPECT_EQ(error, "the host runs network protocol version " + std::to_string(kProtocolVersion + 1) +
                         ", this program version " + std::to_string(kProtocolVersion));
}

TEST(EnetLink, MalformedPacketsAreDroppedAndCountedAndTheGameGoesOn) {
    auto host = listening();
    RawGuest raw;
    raw.connect(*host);
    ASSERT_TRUE(host->connected());
    // Each entry must add exactly one to the dropped count. The last is bad only because connect
    // has already sent a Hello.
    const std::string bad[] = {
        "",                                  // nothing
        "\x63 not a message",                // no such kind
        encode(Key{0, "4"}).substr(0, 2),       // cut short
        encode(Key{0, "4"}) + "trailing",       // too long
        std::string(20000, '\x07'),          // oversized
        encode(Welcome{kProtocolVersion, 9, {}, 0}),  // the host's to say, not the guest's
        encode(Polls{0, {{1, "a"}}}),        // the guest sends no polls
        encode(Hello{}),                     // said already
    };
    for (const std::string& bytes : bad) raw.send(bytes);
    // Sent reliably on the same channel, so it arrives after all the bad ones: once this key is
    // in, they have been dealt with and the count is final.
    raw.send(encode(Key{0, "4"}));
    for (int i = 0; i < 100 && host->incoming.empty(); ++i) raw.pump(*host);
    ASSERT_EQ(host->incoming.size(), 1u);
    EXPECT_EQ(std::get<Key>(host->incoming.front()).key, "4");
    EXPECT_EQ(host->traffic().dropped, std::size(bad));
    EXPECT_TRUE(host->connected());
}

// A guest whose program ended without a goodbye (a crash) comes back with the token of its
// seat; while the seat is held, a machine with any other token is refused.
TEST(EnetLink, AGuestComesBackToItsSeatWithItsTokenAndNobodyElseTakesIt) {
    auto host = listening();
    std::string error;
    auto guest = joinWhileHostServes(*host, error);
    ASSERT_TRUE(guest) << error;
    const std::string token = guest->token();
    EXPECT_EQ(token.size(), kTokenLength);
    EXPECT_FALSE(host->takeReturn());
    guest.reset();

    // In turn: no token, as a new guest would come; one of the right length but the wrong content;
    // and the right one short of its first character.
    for (const std::string& wrong : {std::string(), std::string(kTokenLength, '0'), token.substr(1)}) {
        error.clear();
        EXPECT_FALSE(joinWhileHostServes(*host, error, wrong)) << wrong;
        EXPECT_EQ(error, "the host has a game with its players already");
    }
    // Refused machines must not count as a return, or the game would go on with nobody in the
    // seat.
    EXPECT_FALSE(host->takeReturn());

    error.clear();
    auto back = joinWhileHostServes(*host, error, token);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->seed(), 4242u);
    EXPECT_EQ(back->token(), token);
    EXPECT_EQ(host->takeReturn(), std::optional<std::uint64_t>(0));  // started again: it holds nothing
    EXPECT_TRUE(host->connected());
    back->send(Key{0, "4"});
    back->flush();
    for (int i = 0; i < 100 && host->incoming.empty(); ++i) host->service(10);
    ASSERT_EQ(host->incoming.size(), 1u);
}

TEST(EnetLink, NobodyListeningIsOneLine) {
    std::string error;
    auto host = listening();
    // Taking the port from a host that is then closed gives a number at which nothing of this test
    // listens any more.
    const std::uint16_t port = host->port();
    host.reset();
    EXPECT_FALSE(EnetGuestLink::join("127.0.0.1", port, 1.0, error));
    EXPECT_EQ(error, "no game answered at 127.0.0.1:" + std::to_string(port));
    // Names under .invalid are reserved and never resolve, so this fails at the lookup and the
    // message names the host without a port.
    EXPECT_FALSE(EnetGuestLink::join("no-such-host.invalid", port, 1.0, error));
    EXPECT_EQ(error, "cannot find the host 'no-such-host.invalid'");
}

}  // namespace
}  // namespace tarven::net
