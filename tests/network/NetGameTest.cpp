#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LossyRelay.h"
#include "network/NetPlatforms.h"
#include "platform/ProgramExit.h"
#include "platform/headless/HeadlessPlatform.h"

namespace tarven::net {
namespace {

// How one machine's game ended.
struct Ending {
    int status = -1;
    std::string lastStatus;
    std::uint64_t polls = 0;
    std::uint64_t digest = 0;
    std::optional<GameState> state;
};

template <typename Machine>
void play(Machine& machine, HeadlessPlatform& headless, Ending& ending) {
    try {
        runHeadless(machine);
        ending.status = 0;
    } catch (const ProgramExit& exit) {
        ending.status = exit.status;
    }
    ending.polls = machine.polls();
    ending.state = machine.gameState().state();
    if (ending.state) ending.digest = gameDigest(*ending.state, headless.screen());
}

// A game between a host and a guest on 127.0.0.1, each on a thread of its own, each side
// with its keys typed at its own machine; `relay` may stand between them.
struct NetGame {
    Ending host, guest;
    std::string joinError;

    NetGame(const std::vector<std::string>& yellowKeys, const std::vector<std::string>& greenKeys,
            double dropShare = 0.0, int mostDelayMs = 0, int cutAfterMs = -1) {
        run(yellowKeys, greenKeys, dropShare, mostDelayMs, cutAfterMs);
    }

    void run(const std::vector<std::string>& yellowKeys, const std::vector<std::string>& greenKeys, double dropShare,
             int mostDelayMs, int cutAfterMs) {
        std::string error;
        std::unique_ptr<HostSession> hostSession = HostSession::listen(0, 777, error);
        ASSERT_TRUE(hostSession) << error;
        std::optional<test::LossyRelay> relay;
        if (dropShare > 0 || mostDelayMs > 0 || cutAfterMs >= 0) relay.emplace(hostSession->port(), dropShare, mostDelayMs);
        const std::uint16_t port = relay ? relay->port() : hostSession->port();

        // The guest joins before either game starts, so that the host's typed keys all
        // reach its game.
        std::unique_ptr<GuestSession> guestSession;
        std::thread joiner([&] { guestSession = GuestSession::join("127.0.0.1", port, 10.0, joinError); });
        while (!hostSession->connected() && joinError.empty()) hostSession->service(5);
        joiner.join();
        ASSERT_TRUE(guestSession) << joinError;

        std::thread hostThread([&] {
            HeadlessPlatform machine{1};
            machine.typeKeys(yellowKeys);
            HostPlatform platform(machine, *hostSession, 777, [this](const std::string& s) { host.lastStatus = s; });
            play(platform, machine, host);
        });
        std::thread guestThread([&] {
            HeadlessPlatform machine{2};
            machine.typeKeys(greenKeys);
            GuestPlatform platform(machine, *guestSession, [this](const std::string& s) { guest.lastStatus = s; });
            play(platform, machine, guest);
        });
        if (cutAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(cutAfterMs));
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

void expectTheSameShopGame(const NetGame& game) {
    EXPECT_EQ(game.host.status, 0) << game.host.lastStatus;
    EXPECT_EQ(game.guest.status, 0) << game.guest.lastStatus;
    ASSERT_TRUE(game.host.state && game.guest.state);
    EXPECT_EQ(game.host.state->side(Side::Yellow).money, 20.0f);
    EXPECT_EQ(game.host.state->side(Side::Green).money, 20.0f);
    EXPECT_EQ(game.guest.polls, game.host.polls);
    EXPECT_EQ(game.guest.digest, game.host.digest);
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

TEST(NetGame, TheSameGameThroughALossyLink) {
    const NetGame game(kYellowBuys, kGreenBuysThenQuits, 0.25, 40);
    expectTheSameShopGame(game);
}

TEST(NetGame, ALinkCutMidGameEndsBothWithTheirLineAndStatusOne) {
    const NetGame game(kYellowBuys, {"2"}, 0.0, 0, 400);
    EXPECT_EQ(game.host.status, 1);
    EXPECT_EQ(game.guest.status, 1);
    EXPECT_EQ(game.host.lastStatus.rfind("the connection to 127.0.0.1:", 0), 0u) << game.host.lastStatus;
    EXPECT_EQ(game.guest.lastStatus.rfind("the connection to 127.0.0.1:", 0), 0u) << game.guest.lastStatus;
    EXPECT_GT(game.guest.polls, 0u);
}

}  // namespace
}  // namespace tarven::net
