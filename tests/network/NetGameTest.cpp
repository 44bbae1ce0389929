#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "HeadlessPlatform.h"
#include "LossyRelay.h"
#include "NetPlayers.h"
#include "core/ProgramObserver.h"
#include "network/EnetLink.h"
#include "session/GameSession.h"
#include "recording/GameDigest.h"

namespace tarven::net {
namespace {

using tarven::test::HeadlessPlatform;
using tarven::test::Ending;
using tarven::test::GatedKey;
using tarven::test::PhaseKeys;
using tarven::test::play;

// What stands between the two machines: nothing, or a relay that loses and delays a
// share of the packets, and may cut the link or keep it quiet for a while.
struct Link {
    double dropShare = 0.0;
    int leastDelayMs = 0;
    int mostDelayMs = 0;
    int cutAfterMs = -1;               // the whole link cut this long after the start
    int hostQuietAtGreensLastKeyMs = 0;  // nothing from the host reaches the guest for this long
    // Nothing gets through either way for this long, from Green's key of this place on;
    // both players wait for the game to go on before they press on.
    std::size_t quietAtGreensKey = 0;
    int quietMs = 0;
    Patience patience;
    // The players' own bindings at the host and the guest; none: they press the defaults.
    std::optional<Bindings> hostKeys, guestKeys;
    bool relayed() const {
        return dropShare > 0 || mostDelayMs > 0 || cutAfterMs >= 0 || hostQuietAtGreensLastKeyMs > 0 || quietMs > 0;
    }
};

Link lossy(double dropShare, int mostDelayMs, int leastDelayMs = 0) {
    Link link;
    link.dropShare = dropShare;
    link.leastDelayMs = leastDelayMs;
    link.mostDelayMs = mostDelayMs;
    return link;
}

// A game between a host and a guest on 127.0.0.1, each on a thread of its own, each side
// with its keys typed at its own machine.
struct NetGame {
    Ending host, guest;
    std::string joinError;

    NetGame(const std::vector<std::string>& yellowKeys, const std::vector<std::string>& greenKeys, Link link = {}) {
        run(typed(yellowKeys), typed(greenKeys), link);
    }
    NetGame(const std::vector<GatedKey>& yellowKeys, const std::vector<GatedKey>& greenKeys, Link link = {}) {
        run(yellowKeys, greenKeys, link);
    }

    // Keys typed one a poll from the start, whatever the game shows.
    static std::vector<GatedKey> typed(const std::vector<std::string>& keys) {
        std::vector<GatedKey> gated;
        for (const std::string& key : keys) gated.push_back({Phase::Shop, std::nullopt, key});
        return gated;
    }

    void run(const std::vector<GatedKey>& yellowKeys, const std::vector<GatedKey>& greenKeys, const Link& link) {
        std::string error;
        std::unique_ptr<EnetHostLink> hostLink = EnetHostLink::listen(0, 777, error);
        ASSERT_TRUE(hostLink) << error;
        std::optional<test::LossyRelay> relay;
        if (link.relayed()) relay.emplace(hostLink->port(), link.dropShare, link.mostDelayMs, link.leastDelayMs);
        const std::uint16_t port = relay ? relay->port() : hostLink->port();

        // The guest joins before either game starts, so that the host's typed keys all
        // reach its game.
        std::unique_ptr<EnetGuestLink> guestLink;
        std::thread joiner([&] { guestLink = EnetGuestLink::join("127.0.0.1", port, 10.0, joinError); });
        while (!hostLink->connected() && joinError.empty()) hostLink->service(5);
        joiner.join();
        ASSERT_TRUE(guestLink) << joinError;

        using Clock = std::chrono::steady_clock;
        std::atomic<Clock::rep> quietOver{0};
        std::function<void(std::size_t)> greenPressed = [&](std::size_t key) {
            if (link.hostQuietAtGreensLastKeyMs > 0 && key + 1 == greenKeys.size()) {
                relay->quietHost(std::chrono::milliseconds(link.hostQuietAtGreensLastKeyMs));
            }
            if (link.quietMs > 0 && key == link.quietAtGreensKey) {
                relay->quiet(std::chrono::milliseconds(link.quietMs));
                quietOver = (Clock::now() + std::chrono::milliseconds(link.quietMs)).time_since_epoch().count();
            }
        };
        const auto waitsFor = [&quietOver](const std::string& status) {
            return [&quietOver, &status] {
                return Clock::now().time_since_epoch().count() >= quietOver && status.rfind("playing with", 0) == 0;
            };
        };
        std::thread hostThread([&] {
            HeadlessPlatform machine{1};
            PhaseKeys player(machine, yellowKeys, {}, waitsFor(host.lastStatus));
            SessionAsked game = SessionAsked::host(*hostLink, 777);
            game.patience = link.patience;
            play(machine, game, player, host, link.hostKeys ? &*link.hostKeys : nullptr);
        });
        std::thread guestThread([&] {
            HeadlessPlatform machine{2};
            PhaseKeys player(machine, greenKeys, greenPressed, waitsFor(guest.lastStatus));
            SessionAsked game = SessionAsked::guest(*guestLink);
            game.patience = link.patience;
            play(machine, game, player, guest, link.guestKeys ? &*link.guestKeys : nullptr);
        });
        if (link.cutAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(link.cutAfterMs));
            relay->cut();
        }
        hostThread.join();
        guestThread.join();
    }
};

// Yellow buys a Small unit at the host, Green one at the guest, and Green's Escape ends
// the game on both. The other side's keys pressed at each machine are not taken.
const std::vector<std::string> kYellowBuys = {"x", "2", "x", "4", "a"};
const std::vector<std::string> kGreenBuysThenQuits = {"2", "x", "2", "a", "4", "\x1b"};

// Both machines keep the game, the same one, ended by itself.
void expectTheSameRecording(const NetGame& game) {
    ASSERT_TRUE(game.host.recording && game.guest.recording);
    EXPECT_EQ(game.host.recording->seed, 777u);
    EXPECT_TRUE(game.host.recording->finished);
    EXPECT_EQ(game.host.recording->polls(), game.host.polls);
    EXPECT_EQ(game.guest.recording, game.host.recording);
}

void expectTheSameShopGame(const NetGame& game) {
    EXPECT_EQ(game.host.status, 0) << game.host.lastStatus;
    EXPECT_EQ(game.guest.status, 0) << game.guest.lastStatus;
    ASSERT_TRUE(game.host.state && game.guest.state);
    EXPECT_EQ(game.host.state->side(Side::Yellow).money, 20.0f);
    EXPECT_EQ(game.host.state->side(Side::Green).money, 20.0f);
    EXPECT_EQ(game.guest.polls, game.host.polls);
    EXPECT_EQ(game.guest.digest, game.host.digest);
    expectTheSameRecording(game);
}

TEST(NetKeys, EachMachineTakesItsOwnSidesKeysAndThoseOfNeither) {
    struct Case {
        std::string key;
        bool host, guest;
    };
    const Case cases[] = {
        {"x", true, false},  {"A", true, false},  {"2", false, true}, {"4", false, true},
        {" ", true, true},   {"\x1b", true, true}, {"p", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hostMayPress(c.key), c.host) << c.key;
        EXPECT_EQ(guestMayPress(c.key), c.guest) << c.key;
    }
}

TEST(NetGame, BothMachinesPlayTheSameGame) {
    const NetGame game(kYellowBuys, kGreenBuysThenQuits);
    expectTheSameShopGame(game);
}

Bindings reboundTo(std::string_view name, std::string_view key) {
    Bindings bindings = Bindings::defaults();
    EXPECT_EQ(bindings.rebind(name, key), std::nullopt);
    return bindings;
}

// Each player moves the cursor down with K, bound so at their own machine only: what
// travels is the default key, so both machines play the game of the default keys, and
// each still refuses the other side's keys pressed at it (Green's 2 and 4 at the host,
// Yellow's X and A at the guest).
TEST(NetGame, EachPlayersOwnRebindingPlaysTheGameOfTheDefaultKeys) {
    Link link;
    link.hostKeys = reboundTo("shop.yellow.down", "k");
    link.guestKeys = reboundTo("shop.green.down", "k");
    const NetGame rebound({"k", "2", "k", "4", "a"}, {"k", "x", "k", "a", "4", "\x1b"}, link);
    expectTheSameShopGame(rebound);
    const NetGame defaults(kYellowBuys, kGreenBuysThenQuits);
    ASSERT_TRUE(rebound.host.state && defaults.host.state);
    for (Side side : kSides) {
        EXPECT_EQ(rebound.host.state->side(side).shopRow, defaults.host.state->side(side).shopRow);
    }
}

TEST(NetGame, TheSameGameThroughALossyLink) {
    const NetGame game(kYellowBuys, kGreenBuysThenQuits, lossy(0.1, 40));
    expectTheSameShopGame(game);
}

// Green's Escape reaches the host, which ends its game, but its last polls and its
// goodbye are lost for a while on the way back: it keeps sending them until the guest
// has them, and the guest's game ends as the host's did.
TEST(NetGame, TheEndReachesAGuestWhenTheLinkFallsQuietAsTheHostEnds) {
    Link link;
    link.hostQuietAtGreensLastKeyMs = 2500;
    const NetGame game(kYellowBuys, kGreenBuysThenQuits, link);
    expectTheSameShopGame(game);
}

// A whole game to the banner, each player pressing keys when their game shows it is their
// turn: Green buys a Tiny unit and drops all on its start point, Yellow's level shell takes
// them all, Green misses and has lost; Space at the host ends the game on both.
TEST(NetGame, AWholeGameToTheBannerEndsTheSameOnBothMachines) {
    std::vector<GatedKey> yellow;
    for (int i = 0; i < 6; ++i) yellow.push_back({Phase::Shop, std::nullopt, "x"});
    for (int unit = 0; unit < 3; ++unit) {
        for (int i = 0; i < 20; ++i) yellow.push_back({Phase::Placement, Side::Yellow, "w"});
        yellow.push_back({Phase::Placement, Side::Yellow, "s"});
    }
    yellow.push_back({Phase::Aiming, Side::Yellow, "d"});
    yellow.push_back({Phase::Banner, std::nullopt, " "});
    std::vector<GatedKey> green;
    for (const char* key : {"2", "2", "2", "4", "2", "2", "2", "4"}) green.push_back({Phase::Shop, std::nullopt, key});
    for (int unit = 0; unit < 4; ++unit) green.push_back({Phase::Placement, Side::Green, "5"});
    green.push_back({Phase::Aiming, Side::Green, "4"});

    // Straight, lossy, and far: 40 ms each way give or take 10, and 2 % lost.
    for (const Link& link : {Link{}, lossy(0.1, 30), lossy(0.02, 50, 30)}) {
        SCOPED_TRACE(testing::Message() << link.dropShare << " lost, " << link.leastDelayMs << " to "
                                        << link.mostDelayMs << " ms");
        const NetGame game(yellow, green, link);
        EXPECT_EQ(game.host.status, 0) << game.host.lastStatus;
        EXPECT_EQ(game.guest.status, 0) << game.guest.lastStatus;
        ASSERT_TRUE(game.host.state && game.guest.state);
        EXPECT_EQ(game.host.state->side(Side::Green).money, 0.0f);
        EXPECT_FALSE(hasAliveUnit(*game.host.state, Side::Green));
        EXPECT_EQ(game.guest.polls, game.host.polls);
        EXPECT_EQ(game.guest.digest, game.host.digest);
        expectTheSameRecording(game);
    }
}

// Longer than ENet's timeout: the connection ends, and the guest comes back over a new one
// to the game where it stood, its seat held by its token.
TEST(NetGame, ALinkQuietForTenSecondsMidGameAndBackTheGameGoesOn) {
    Link link;
    link.quietAtGreensKey = 2;
    link.quietMs = 10'000;
    const NetGame game(kYellowBuys, kGreenBuysThenQuits, link);
    EXPECT_TRUE(game.host.waited);
    EXPECT_TRUE(game.guest.waited);
    EXPECT_TRUE(game.host.heldAsSaid && game.guest.heldAsSaid);
    expectTheSameShopGame(game);
}

// The grace shortened, from the minute of the game: the link stays cut past it.
TEST(NetGame, ALinkCutForLongerThanTheGraceEndsBothWithTheirLineAndStatusOne) {
    Link link;
    link.cutAfterMs = 400;
    link.patience.graceSeconds = 6.0;
    const NetGame game(kYellowBuys, {"2"}, link);
    EXPECT_EQ(game.host.status, 1);
    EXPECT_EQ(game.guest.status, 1);
    EXPECT_EQ(game.host.lastStatus.rfind("the connection to 127.0.0.1:", 0), 0u) << game.host.lastStatus;
    EXPECT_EQ(game.guest.lastStatus.rfind("the connection to 127.0.0.1:", 0), 0u) << game.guest.lastStatus;
    EXPECT_TRUE(game.host.heldAsSaid && game.guest.heldAsSaid);
    EXPECT_GT(game.guest.polls, 0u);
}

}  // namespace
}  // namespace tarven::net
