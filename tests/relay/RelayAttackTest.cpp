// A real tarven-relay under attack from strangers on loopback addresses of their own
// (127.0.0.2 and up), each case beside a room of three from 127.0.0.1 that must go on
// forwarding as fast as ever: nothing a stranger sends hurts another player.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LiveRoom.h"
#include "RawSocket.h"
#include "RelayProcess.h"

namespace tarven::relay::test {
namespace {

const std::string kStranger = "127.0.0.2";

std::unique_ptr<RawSocket> raw(std::uint16_t port, const std::string& source = kStranger) {
    auto socket = RawSocket::open(port, source);
    EXPECT_TRUE(socket) << "no connection from " << source;
    return socket;
}

// A raw socket with the rooms' WebSocket open on it.
std::unique_ptr<RawSocket> rawWebSocket(std::uint16_t port, const std::string& source = kStranger) {
    auto socket = raw(port, source);
    if (!socket) return nullptr;
    socket->send(RawSocket::upgradeRequest());
    const std::string answer = socket->receive(5, "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 101", 0), 0u) << answer;
    return socket;
}

// A stranger's connection that the relay admits and seats as a watcher of `code`.
bool admitted(std::uint16_t port, const std::string& source, const std::string& code) {
    std::string error;
    auto client = RelayClient::open(port, error, source);
    if (!client) return false;
    client->send(room(online::JoinRoom{kProtocol, "test", code, Role::Watcher}));
    const auto seat = seatOf(client->receiveNotAlive(3));
    return seat && seat->role == Role::Watcher;
}

struct Attack {
    const char* what;
    std::vector<std::string> options;
    std::function<void(std::uint16_t port, LiveRoom& beside)> act;
};

void runAttacks(const std::vector<Attack>& attacks) {
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.what);
        std::vector<std::string> options = {"--handshake-timeout", "1", "--idle-timeout", "4"};
        options.insert(options.end(), a.options.begin(), a.options.end());
        RelayProcess relay(options);
        ASSERT_NE(relay.port(), 0);
        LiveRoom beside(relay.port());
        beside.goesOn();
        a.act(relay.port(), beside);
        beside.goesOn();
        EXPECT_TRUE(relay.running());
        EXPECT_EQ(relay.terminate(), 0) << "the relay did not end on SIGTERM after " << a.what;
    }
}

TEST(RelayAttack, ConnectionSlotsComeBackWhateverEndedThem) {
    runAttacks({
        {"a frame the relay closes for and a close frame in one write, again and again", {"--per-address", "4"},
         [](std::uint16_t port, LiveRoom& beside) {
             const std::string make = RawSocket::binary(online::encode(room(online::MakeRoom{kProtocol, "x", 1})));
             const std::vector<std::string> closedFor = {
                 RawSocket::frame(1, "a text frame"),
                 make + make,  // a second MakeRoom
                 RawSocket::binary(bytes("\x41\x01\x00\x09")),  // malformed
                 RawSocket::binary(online::encode(game(net::Key{0, "4"}))),  // a game message before a seat
             };
             for (int i = 0; i < 24; ++i) {
                 auto socket = rawWebSocket(port);
                 if (!socket) break;
                 socket->send(closedFor[static_cast<std::size_t>(i) % closedFor.size()] + RawSocket::closeFrame());
                 EXPECT_TRUE(socket->closedWithin(5));
                 beside.tend();
             }
             EXPECT_TRUE(admitted(port, kStranger, beside.made.code));
         }},
        {"a close frame at once, and one that comes as the relay closes for quiet", {"--per-address", "4"},
         [](std::uint16_t port, LiveRoom& beside) {
             for (int i = 0; i < 8; ++i) {
                 auto socket = rawWebSocket(port);
                 if (!socket) break;
                 if (i % 2 == 0) {
                     socket->send(RawSocket::closeFrame());
                 } else {
                     // The relay closes it for no room asked for; its close frame crosses ours.
                     socket->receive(0.9);
                     socket->send(RawSocket::closeFrame());
                 }
                 EXPECT_TRUE(socket->closedWithin(5));
                 beside.tend();
             }
             EXPECT_TRUE(admitted(port, kStranger, beside.made.code));
         }},
    });
}

}  // namespace
}  // namespace tarven::relay::test
