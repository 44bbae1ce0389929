#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "HeadlessPlatform.h"
#include "HaproxyProcess.h"
#include "HoldingProxy.h"
#include "NetPlayers.h"
#include "RelayProcess.h"
#include "TempFolder.h"
#include "online/RoomLinks.h"
#include "websocket/WebSocketChannel.h"

namespace tarven::online {
namespace {

using test::Ending;
using test::GatedKey;
using test::HeadlessPlatform;
using test::PhaseKeys;
using Clock = std::chrono::steady_clock;

// Every key is tied to Phase::Shop, with the optional middle field left empty.
std::vector<GatedKey> typed(const std::vector<std::string>& keys) {
    std::vector<GatedKey> gated;
    for (const std::string& key : keys) gated.push_back({Phase::Shop, std::nullopt, key});
    return gated;
}

// What befalls the room at one of Green's keys: each machine's link to the relay dead for
// a while, or the relay stopped by a signal and started again on its port with its key.
struct Mishap {
    int holdMs = 0;
    int restartedBy = 0;  // a signal; 0: no restart
    bool behindHaproxy = false;  // the machines reach the relay through deploy/haproxy.cfg
};

// A maker, its guest and a watcher in a room of a real relay, each machine reaching the
// relay through a link of its own, and the mishap at Green's key `atGreensKey`. Each
// player presses on only while its game is played with the other.
struct RoomGame {
    Ending host, guest, watcher;
    std::string relayLog;  // the relay's, the last one's where it restarted

    // The players' own bindings at the maker and the guest; none: they press the defaults.
    std::optional<Bindings> hostKeys, guestKeys;

    RoomGame(const std::vector<std::string>& yellowKeys, const std::vector<std::string>& greenKeys,
             std::size_t atGreensKey, Mishap mishap, std::optional<Bindings> makersKeys = {},
             std::optional<Bindings> guestsKeys = {})
        : hostKeys(std::move(makersKeys)), guestKeys(std::move(guestsKeys)) {
        run(yellowKeys, greenKeys, atGreensKey, mishap);
    }

    void run(const std::vector<std::string>& yellowKeys, const std::vector<std::string>& greenKeys,
             std::size_t holdAtGreensKey, Mishap mishap) {
        const int holdMs = mishap.holdMs;
        // Headless machines play unpaced, far faster than a game's 250 polls a second.
        tarven::test::TempFolder folder;
        const std::vector<std::string> options{"--poll-rate", "100000000", "--key", (folder.path() / "seat.key").string()};
        auto relay = std::make_unique<relay::test::RelayProcess>(options);
        ASSERT_NE(relay->port(), 0) << relay->log();
        const std::uint16_t relayPort = relay->port();
        std::unique_ptr<relay::test::HaproxyProcess> front;
        if (mishap.behindHaproxy) {
            front = std::make_unique<relay::test::HaproxyProcess>(
                std::map<char, std::string>{{'A', relay->address()}, {'B', relay->address()}, {'C', relay->address()}});
            ASSERT_NE(front->port(), 0);
        }
        test::HoldingProxy link(front ? front->port() : relayPort);
        const std::string url = "ws://127.0.0.1:" + std::to_string(link.port()) + "/play";
        RoomError error;
        std::unique_ptr<RoomHostLink> maker = RoomHostLink::make(websocket::webSocketOpener(), url, 777, error);
        ASSERT_TRUE(maker) << error.words;
        const std::string code = maker->seat().code;
        RoomTimes unpaced;
        unpaced.mostPollsPerSecond = 1e9;
        std::unique_ptr<RoomGuestLink> guestLink =
            RoomGuestLink::join(websocket::webSocketOpener(), url, code, Role::Guest, error, unpaced);
        ASSERT_TRUE(guestLink) << error.words;
        std::unique_ptr<RoomGuestLink> watcherLink =
            RoomGuestLink::join(websocket::webSocketOpener(), url, code, Role::Watcher, error, unpaced);
        ASSERT_TRUE(watcherLink) << error.words;

        std::atomic<Clock::rep> holdOver{0};
        // The watcher is there too, after a restart: a game played unpaced would be over
        // before it came back, where a person's would not. The restart cuts it off at once,
        // whether or not its link has seen that yet (a watcher behind plays what it holds
        // first): the players wait until it says it watches again.
        std::atomic<bool> watching{false};
        const auto greenPressed = [&](std::size_t key) {
            if (key != holdAtGreensKey) return;
            if (mishap.restartedBy != 0) {
                watching = false;
                relay->signal(mishap.restartedBy);
                relay->wait(10);
                std::vector<std::string> again = options;
                again.insert(again.end(), {"--port", std::to_string(relayPort)});
                relay = std::make_unique<relay::test::RelayProcess>(again);
                holdOver = Clock::now().time_since_epoch().count();
                return;
            }
            link.hold(std::chrono::milliseconds(holdMs));
            holdOver = (Clock::now() + std::chrono::milliseconds(holdMs)).time_since_epoch().count();
        };
        const auto waitsFor = [&holdOver, &watching](const std::string& status) {
            return [&holdOver, &status, &watching] {
                return Clock::now().time_since_epoch().count() >= holdOver && status.rfind("playing with", 0) == 0 &&
                       watching;
            };
        };
        std::thread hostThread([&] {
            HeadlessPlatform machine{1};
            PhaseKeys player(machine, typed(yellowKeys), {}, waitsFor(host.lastStatus));
            SessionAsked game = SessionAsked::host(*maker, maker->seed());
            test::play(machine, game, player, host, hostKeys ? &*hostKeys : nullptr);
        });
        const auto replaying = [&](net::GuestLink& link, const std::vector<GatedKey>& keys,
                                   std::function<void(std::size_t)> pressed, Ending& ending, const Bindings* own) {
            HeadlessPlatform machine{2};
            PhaseKeys player(machine, keys, std::move(pressed), waitsFor(ending.lastStatus));
            SessionAsked game = link.watching() ? SessionAsked::watcher(link) : SessionAsked::guest(link);
            game.status = [&ending, &link, &watching](const net::Status& s) {
                ending.tell(s);
                if (link.watching()) watching = s.line.rfind("watching", 0) == 0;
            };
            test::play(machine, game, player, ending, own);
        };
        std::thread guestThread(
            [&] { replaying(*guestLink, typed(greenKeys), greenPressed, guest, guestKeys ? &*guestKeys : nullptr); });
        std::thread watcherThread([&] { replaying(*watcherLink, {}, {}, watcher, nullptr); });
        hostThread.join();
        guestThread.join();
        watcherThread.join();
        relayLog = relay->log();
    }
};

// Longer than a link is given before it is taken for dead: every machine connects again by
// itself, takes its seat back, and the game goes on to the same end on all three.
TEST(RoomGame, ALinkDeadForFiveSecondsMidGameAndBackTheGameGoesOnForEveryone) {
    const RoomGame game({"x", "2", "x", "4", "a"}, {"2", "x", "2", "a", "4", "\x1b"}, 2, {.holdMs = 5000});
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
    const RoomGame game({"k", "2", "k", "4", "a"}, {"k", "x", "k", "a", "4", "\x1b"}, never, {},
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

// The relay stopped mid-game (told to, or killed) and started again on its port with its
// key, reached directly and behind HAProxy: the maker brings the room back, the guest and
// the watcher take their seats again, and all three end the same game.
TEST(RoomGame, ARelayRestartedMidGameLosesNoGame) {
    const struct {
        const char* what;
        Mishap mishap;
    } cases[] = {
        {"SIGTERM", {.restartedBy = SIGTERM}},
        {"SIGKILL", {.restartedBy = SIGKILL}},
        {"SIGKILL behind HAProxy", {.restartedBy = SIGKILL, .behindHaproxy = true}},
    };
    for (const auto& c : cases) {
        if (c.mishap.behindHaproxy && !relay::test::HaproxyProcess::installed()) continue;
        const RoomGame game({"x", "2", "x", "4", "a"}, {"2", "x", "2", "a", "4", "\x1b"}, 2, c.mishap);
        EXPECT_EQ(game.host.status, 0) << c.what << ": " << game.host.lastStatus;
        EXPECT_EQ(game.guest.status, 0) << c.what << ": " << game.guest.lastStatus;
        EXPECT_EQ(game.watcher.status, 0) << c.what << ": " << game.watcher.lastStatus << "\n" << game.relayLog;
        ASSERT_TRUE(game.host.recording && game.host.recording->finished) << c.what;
        EXPECT_EQ(game.guest.recording, game.host.recording) << c.what;
        EXPECT_EQ(game.watcher.recording, game.host.recording) << c.what;
        EXPECT_EQ(game.guest.digest, game.host.digest) << c.what;
        EXPECT_EQ(game.watcher.digest, game.host.digest) << c.what;
    }
}

}  // namespace
}  // namespace tarven::online
