/*
 * Plays one real side of a network game against a raw ENet end that says what the test chooses, to
 * see that a game which has parted from the other machine's stops with status 1 and a line naming
 * the poll. First the real side is the guest, which finds the mismatch and sends a Desync; then it
 * is the host, which is sent one. The game runs in playSession on its own thread while the test's
 * thread services the raw end, and its results are checked only after that thread is joined.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <atomic>
#include <string>
#include <thread>

#include "RawEnd.h"
#include "headless/HeadlessMachine.h"
#include "network/EnetLink.h"
#include "session/GameSession.h"

namespace tarven::net {
namespace {

using test::RawEnd;

template <typename M>
bool has(const std::vector<Message>& messages) {
    for (const Message& m : messages) {
        if (std::holds_alternative<M>(m)) return true;
    }
    return false;
}

TEST(NetDesync, AGuestWhoseGameGoesAnotherWayStopsAndTellsTheHost) {
    RawEnd fakeHost;
    ASSERT_TRUE(fakeHost.listenOnLoopback());

    std::string error;
    std::unique_ptr<EnetGuestLink> link;
    std::thread joiner([&] { link = EnetGuestLink::join("127.0.0.1", fakeHost.port(), 5.0, error); });
    // The join waits for an answer, hence its own thread. take also stores the peer when the
    // connection comes, and send needs that peer, so the Welcome can only follow this loop.
    for (int i = 0; i < 100 && !has<Hello>(fakeHost.take(20)); ++i) {
    }
    fakeHost.send(Welcome{kProtocolVersion, 5, "token", 0});
    joiner.join();
    ASSERT_TRUE(link) << error;

    // A hundred polls, a digest no game has after them, and more polls.
    fakeHost.send(Polls{0, {{100, ""}}});
    // The digest belongs to the game after polls 0 to 99. The next run starts at poll 100, and the
    // count of 100 expected below shows that none of it is played.
    fakeHost.send(Check{100, 0x1234});
    fakeHost.send(Polls{100, {{100, ""}}});
    std::string status;
    int exitStatus = -1;
    std::uint64_t polls = 0;
    std::thread game([&] {
        HeadlessMachine machine;
        SessionAsked game = SessionAsked::guest(*link);
        game.status = [&status](const Status& s) { status = s.line; };
        const GameEnd end = playSession(machine, game);
        exitStatus = end.status;
        polls = end.polls;
    });
    std::vector<Message> heard;
    // Each pass services the raw end for 20 ms, so the Desync has about a second to arrive.
    for (int i = 0; i < 50 && !has<Desync>(heard); ++i) {
        for (Message& m : fakeHost.take(20)) heard.push_back(m);
    }
    game.join();
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(polls, 100u);
    EXPECT_EQ(status, "this game went another way than the host's at poll 100; the game stops here (both machines "
                      "keep their recordings)");
    EXPECT_TRUE(has<Desync>(heard));
}

TEST(NetDesync, AHostToldOfADesyncStopsWithItsLine) {
    std::string error;
    std::unique_ptr<EnetHostLink> link = EnetHostLink::listen(0, 9, error);
    ASSERT_TRUE(link) << error;
    RawEnd fakeGuest;
    fakeGuest.host = enet_host_create(nullptr, 1, 1, 0, 0);
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = link->port();
    fakeGuest.peer = enet_host_connect(fakeGuest.host, &address, 1, 0);
    // One thread services both ends in turn, as the ENet handshake needs answers from each. The
    // Hello waits for the eleventh pass because ENet refuses a send on a peer that is not yet
    // connected.
    for (int i = 0; i < 100 && !link->connected(); ++i) {
        link->service(5);
        fakeGuest.take(5);
        if (i == 10) fakeGuest.send(Hello{});
    }
    ASSERT_TRUE(link->connected());

    std::string status;
    int exitStatus = -1;
    // Set by the game's thread when playSession returns, so that the servicing loop below can stop
    // early instead of using up its 100 passes.
    std::atomic<bool> playing{true};
    std::thread game([&] {
        HeadlessMachine machine;
        SessionAsked game = SessionAsked::host(*link, 9);
        game.status = [&status](const Status& s) { status = s.line; };
        exitStatus = playSession(machine, game).status;
        playing = false;
    });
    fakeGuest.take(100);
    fakeGuest.send(Desync{42});
    for (int i = 0; i < 100 && playing; ++i) fakeGuest.take(20);
    game.join();
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(status, "the other player's game went another way at poll 42; the game stops here (both machines "
                      "keep their recordings)");
}

}  // namespace
}  // namespace tarven::net
