#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessPlatform.h"
#include "HoldingProxy.h"
#include "NetPlayers.h"
#include "RelayProcess.h"
#include "netplay/NetPlatforms.h"
#include "online/RoomLinks.h"
#include "websocket/WebSocketChannel.h"

namespace tarven::online {
namespace {

using test::Ending;
using test::GatedKey;
using test::HeadlessPlatform;
using test::PhaseKeys;
using Clock = std::chrono::steady_clock;

std::vector<GatedKey> typed(const std::vector<std::string>& keys) {
    std::vector<GatedKey> gated;
    for (const std::string& key : keys) gated.push_back({Phase::Shop, std::nullopt, key});
    return gated;
}

// A maker, its guest and a watcher in a room of a real relay, each machine reaching the
// relay through a link that goes dead for `holdMs` at Green's key `holdAtGreensKey`. Each
// player presses on only while its game is played with the other.
struct RoomGame {
    Ending host, guest, watcher;

    // The players' own bindings at the maker and the guest; none: they press the defaults.
    std::optional<Bindings> hostKeys, guestKeys;

    RoomGame(const std::vector<std::string>& yellowKeys, const std::vector<std::string>& greenKeys,
             std::size_t holdAtGreensKey, int holdMs, std::optional<Bindings> makersKeys = {},
             std::optional<Bindings> guestsKeys = {})
        : hostKeys(std::move(makersKeys)), guestKeys(std::move(guestsKeys)) {
        run(yellowKeys, greenKeys, holdAtGreensKey, holdMs);
    }

    void run(const std::vector<std::string>& yellowKeys, const std::vector<std::string>& greenKeys,
             std::size_t holdAtGreensKey, int holdMs) {
        // Headless machines play unpaced, far faster than a game's 250 polls a second.
        relay::test::RelayProcess relay({"--poll-rate", "100000000"});
        ASSERT_NE(relay.port(), 0) << relay.log();
        test::HoldingProxy link(relay.port());
        const std::string url = "ws://127.0.0.1:" + std::to_string(link.port()) + "/play";
        std::string error;
        std::unique_ptr<RoomHostLink> maker = RoomHostLink::make(websocket::webSocketOpener(), url, 777, error);
        ASSERT_TRUE(maker) << error;
        const std::string code = maker->seat().code;
        RoomTimes unpaced;
        unpaced.mostPollsPerSecond = 1e9;
        std::unique_ptr<RoomGuestLink> guestLink =
            RoomGuestLink::join(websocket::webSocketOpener(), url, code, Role::Guest, error, unpaced);
        ASSERT_TRUE(guestLink) << error;
        std::unique_ptr<RoomGuestLink> watcherLink =
            RoomGuestLink::join(websocket::webSocketOpener(), url, code, Role::Watcher, error, unpaced);
        ASSERT_TRUE(watcherLink) << error;

        std::atomic<Clock::rep> holdOver{0};
        const auto greenPressed = [&](std::size_t key) {
            if (key != holdAtGreensKey) return;
            link.hold(std::chrono::milliseconds(holdMs));
            holdOver = (Clock::now() + std::chrono::milliseconds(holdMs)).time_since_epoch().count();
        };
        const auto waitsFor = [&holdOver](const std::string& status) {
            return [&holdOver, &status] {
                return Clock::now().time_since_epoch().count() >= holdOver && status.rfind("playing with", 0) == 0;
            };
        };
        std::thread hostThread([&] {
            HeadlessPlatform machine{1};
            PhaseKeys player(machine, typed(yellowKeys), {}, waitsFor(host.lastStatus));
            net::HostPlatform platform(machine, *maker, [this](const net::Status& s) { host.tell(s); });
            GameToPlay game;
            game.seed = maker->seed();
            test::play(platform, game, player, machine, host, hostKeys ? &*hostKeys : nullptr);
        });
        const auto replaying = [&](net::GuestLink& link, const std::vector<GatedKey>& keys,
                                   std::function<void(std::size_t)> pressed, Ending& ending, const Bindings* own) {
            HeadlessPlatform machine{2};
            PhaseKeys player(machine, keys, std::move(pressed), waitsFor(ending.lastStatus));
            net::GuestPlatform platform(machine, link, [&ending](const net::Status& s) { ending.tell(s); });
            GameToPlay game;
            game.seed = platform.seed();
            game.replay = &platform;
            test::play(platform, game, player, machine, ending, own);
        };
        std::thread guestThread(
            [&] { replaying(*guestLink, typed(greenKeys), greenPressed, guest, guestKeys ? &*guestKeys : nullptr); });
        std::thread watcherThread([&] { replaying(*watcherLink, {}, {}, watcher, nullptr); });
        hostThread.join();
        guestThread.join();
        watcherThread.join();
    }
};

// Longer than a link is given before it is taken for dead: every machine connects again by
// itself, takes its seat back, and the game goes on to the same end on all three.
TEST(RoomGame, ALinkDeadForFiveSecondsMidGameAndBackTheGameGoesOnForEveryone) {
    const RoomGame game({"x", "2", "x", "4", "a"}, {"2", "x", "2", "a", "4", "\x1b"}, 2, 5000);
    EXPECT_EQ(game.host.status, 0) << game.host.lastStatus;
    EXPECT_EQ(game.guest.status, 0) << game.guest.lastStatus;
    EXPECT_EQ(game.watcher.status, 0) << game.watcher.lastStatus;
    EXPECT_TRUE(game.host.waited);
    EXPECT_TRUE(game.guest.waited);
    ASSERT_TRUE(game.host.recording && game.host.recording->finished);
    EXPECT_EQ(game.guest.recording, game.host.recording);
    EXPECT_EQ(game.watcher.recording, game.host.recording);
    EXPECT_EQ(game.guest.digest, game.host.digest);
    ASSERT_TRUE(game.host.state);
    EXPECT_EQ(game.host.state->side(Side::Yellow).money, 20.0f);
    EXPECT_EQ(game.host.state->side(Side::Green).money, 20.0f);
}

// Each player moves the cursor down with K, bound so at their own machine only: the room
// carries the default keys, so the maker, the guest and the watcher play the same game,
// and each machine still refuses the other side's keys pressed at it.
TEST(RoomGame, EachPlayersOwnRebindingPlaysTheSameGameEverywhere) {
    const auto reboundTo = [](std::string_view name, std::string_view key) {
        Bindings bindings = Bindings::defaults();
        EXPECT_EQ(bindings.rebind(name, key), std::nullopt);
        return bindings;
    };
    const std::size_t never = 99;
    const RoomGame game({"k", "2", "k", "4", "a"}, {"k", "x", "k", "a", "4", "\x1b"}, never, 0,
                        reboundTo("shop.yellow.down", "k"), reboundTo("shop.green.down", "k"));
    EXPECT_EQ(game.host.status, 0) << game.host.lastStatus;
    EXPECT_EQ(game.guest.status, 0) << game.guest.lastStatus;
    EXPECT_EQ(game.watcher.status, 0) << game.watcher.lastStatus;
    ASSERT_TRUE(game.host.recording && game.host.recording->finished);
    EXPECT_EQ(game.guest.recording, game.host.recording);
    EXPECT_EQ(game.watcher.recording, game.host.recording);
    EXPECT_EQ(game.guest.digest, game.host.digest);
    EXPECT_EQ(game.watcher.digest, game.host.digest);
    ASSERT_TRUE(game.host.state);
    EXPECT_EQ(game.host.state->side(Side::Yellow).money, 20.0f);
    EXPECT_EQ(game.host.state->side(Side::Green).money, 20.0f);
    EXPECT_EQ(game.host.state->side(Side::Yellow).shopRow, 3.0f);  // down twice, and bought there
    EXPECT_EQ(game.host.state->side(Side::Green).shopRow, 3.0f);
}

}  // namespace
}  // namespace tarven::online
