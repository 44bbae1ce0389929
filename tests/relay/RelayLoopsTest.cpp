// A relay of several event loops: each new connection goes to the loop with the fewest, so
// that rooms made one after another land on different loops, and a guest or a watcher goes
// to its room's loop once it names the room. The rooms play side by side, and the limits
// hold for the whole relay, not for each loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "LiveRoom.h"
#include "RelayClient.h"
#include "RelayProcess.h"

namespace tarven::relay::test {
namespace {

constexpr int kLoops = 4;

TEST(RelayLoops, RoomsOnEveryLoopPlayAtOnce) {
    RelayProcess relay({"--threads", std::to_string(kLoops)});
    ASSERT_NE(relay.port(), 0);
    // Two makers a loop; each room's guest and watcher come to it from wherever they land.
    std::vector<std::unique_ptr<LiveRoom>> rooms;
    for (int i = 0; i < 2 * kLoops; ++i) {
        rooms.push_back(std::make_unique<LiveRoom>(relay.port()));
        ASSERT_FALSE(rooms.back()->made.code.empty());
    }
    // Every maker's polls are on their way before any is read: the loops forward them at once.
    for (int round = 0; round < 5; ++round) {
        std::vector<net::Polls> sent;
        for (auto& live : rooms) {
            sent.push_back(net::Polls{live->polls, {{3, "a"}}});
            live->maker->send(game(sent.back()));
            live->polls += 4;
        }
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            EXPECT_EQ(rooms[i]->guest->receiveNotAlive(5), game(sent[i])) << "room " << i;
            EXPECT_EQ(rooms[i]->watcher->receiveNotAlive(5), game(sent[i])) << "room " << i;
            rooms[i]->guest->send(game(net::Key{rooms[i]->keys, "4"}));
        }
        for (auto& live : rooms) {
            EXPECT_EQ(live->maker->receiveNotAlive(5), game(net::Key{live->keys, "4"}));
            ++live->keys;
        }
    }
    // A room's maker that comes back with its seat reaches it again, whichever loop it lands on.
    const online::Seated first = rooms.front()->made;
    rooms.front()->maker->close();
    auto back = connected(relay.port());
    back->send(room(online::Rejoin{kProtocol, first.code, first.token, rooms.front()->polls, std::nullopt, std::nullopt}));
    EXPECT_EQ(seatOf(back->receiveNotAlive(5)).value_or(online::Seated{}).code, first.code);
    EXPECT_EQ(relay.terminate(), 0) << relay.log();
}

TEST(RelayLoops, TheLimitsHoldForTheWholeRelay) {
    RelayProcess relay({"--threads", std::to_string(kLoops), "--rooms-per-address", "3", "--per-address", "6"});
    ASSERT_NE(relay.port(), 0);
    // Three rooms from one address, each on a loop of its own: the fourth, on a loop with
    // none of them, is refused all the same.
    std::vector<std::unique_ptr<RelayClient>> makers;
    for (int i = 0; i < 3; ++i) {
        makers.push_back(connected(relay.port(), "127.0.0.2"));
        makers.back()->send(room(online::MakeRoom{kProtocol, "test", 1}));
        ASSERT_EQ(seatOf(makers.back()->receiveNotAlive(5)).value_or(online::Seated{}).role, Role::Maker);
    }
    auto fourth = connected(relay.port(), "127.0.0.2");
    fourth->send(room(online::MakeRoom{kProtocol, "test", 1}));
    EXPECT_EQ(fourth->receiveNotAlive(5), room(RoomGone{Why::Refused}));
    fourth.reset();

    // Six connections from one address, spread over the loops; the seventh is refused.
    std::vector<std::unique_ptr<RelayClient>> held;
    for (int i = 0; i < 6; ++i) held.push_back(connected(relay.port(), "127.0.0.3"));
    std::string error;
    EXPECT_EQ(RelayClient::open(relay.port(), error, "127.0.0.3"), nullptr);
    // One closed, one more fits.
    held.back()->close();
    held.pop_back();
    std::unique_ptr<RelayClient> again;
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (!again && Clock::now() < until) again = RelayClient::open(relay.port(), error, "127.0.0.3");
    EXPECT_NE(again, nullptr) << error;
    EXPECT_EQ(relay.terminate(), 0) << relay.log();
}

}  // namespace
}  // namespace tarven::relay::test
