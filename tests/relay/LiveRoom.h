#pragma once
// What the tests of a real relay share: a client that connects or fails the test, and a
// room of three that they check goes on beside whatever else they do.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "RelayClient.h"
#include "stream/RoomMessages.h"

namespace tarven::relay::test {

using online::Role;
using online::RoomGone;
using Why = RoomGone::Why;
using Clock = std::chrono::steady_clock;

inline online::WireMessage room(online::RoomMessage message) { return online::WireMessage(std::move(message)); }
inline online::WireMessage game(net::Message message) { return online::WireMessage(std::move(message)); }
constexpr std::uint16_t kProtocol = online::kRoomProtocol;
// A literal's bytes, zeros within it too.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// Close codes of RFC 6455.
constexpr int kNormalClose = 1000;
constexpr int kGoingAway = 1001;
constexpr int kPolicyViolation = 1008;
constexpr int kTooBig = 1009;

inline std::unique_ptr<RelayClient> connected(std::uint16_t port, const std::string& source = "127.0.0.1") {
    std::string error;
    std::unique_ptr<RelayClient> client = RelayClient::open(port, error, source);
    EXPECT_TRUE(client) << "no WebSocket to the relay: " << error;
    return client;
}

inline std::optional<online::Seated> seatOf(const std::optional<online::WireMessage>& message) {
    if (!message) return std::nullopt;
    const auto* roomMessage = std::get_if<online::RoomMessage>(&*message);
    if (!roomMessage || !std::holds_alternative<online::Seated>(*roomMessage)) return std::nullopt;
    return std::get<online::Seated>(*roomMessage);
}

// A maker, its guest and a watcher in a room, all from one address, that the tests check
// goes on: its polls still reach the guest and the watcher, the guest's keys the maker.
struct LiveRoom {
    std::unique_ptr<RelayClient> maker, guest, watcher;
    online::Seated made, seated;
    std::uint64_t polls = 0;
    std::uint64_t keys = 0;

    explicit LiveRoom(std::uint16_t port) {
        maker = connected(port);
        guest = connected(port);
        watcher = connected(port);
        if (!maker || !guest || !watcher) return;
        maker->send(room(online::MakeRoom{kProtocol, "test", 31337}));
        made = seatOf(maker->receiveNotAlive(5)).value_or(online::Seated{});
        EXPECT_EQ(made.role, Role::Maker);
        guest->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Guest}));
        seated = seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{});
        EXPECT_EQ(seated.role, Role::Guest);
        EXPECT_EQ(guest->receiveNotAlive(5), room(online::Presence{true}));
        EXPECT_EQ(maker->receiveNotAlive(5), room(online::Presence{true}));
        watcher->send(room(online::JoinRoom{kProtocol, "test", made.code, Role::Watcher}));
        EXPECT_EQ(seatOf(watcher->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Watcher);
        EXPECT_EQ(watcher->receiveNotAlive(5), room(online::Presence{true}));
    }
    // Each says it is alive, as clients do every second.
    void tend() {
        for (RelayClient* client : {maker.get(), guest.get(), watcher.get()}) {
            if (client) {
                client->send(room(online::Alive{}));
                client->receiveBytes(0);
            }
        }
    }
    // Its forwards come within `seconds` (its usual time is a millisecond or two).
    void goesOn(double seconds = 5) {
        ASSERT_TRUE(maker && guest && watcher);
        const net::Polls next{polls, {{3, "a"}}};
        const auto sent = Clock::now();
        maker->send(game(next));
        polls += 4;
        EXPECT_EQ(guest->receiveNotAlive(5), game(next));
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - sent).count(), seconds) << "a forward took that long";
        EXPECT_EQ(watcher->receiveNotAlive(5), game(next));
        guest->send(game(net::Key{keys, "4"}));
        EXPECT_EQ(maker->receiveNotAlive(5), game(net::Key{keys, "4"}));
        ++keys;
        EXPECT_FALSE(maker->closed() || guest->closed() || watcher->closed());
    }
};

// Whether the relay closes `client` within `seconds`, while the room beside goes on talking.
inline bool closedBeside(RelayClient& client, LiveRoom& beside, double seconds = 5) {
    const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < until) {
        if (client.closedWithin(0.2)) return true;
        beside.tend();
    }
    return client.closed();
}

}  // namespace tarven::relay::test
