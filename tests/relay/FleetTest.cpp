// Three real relays behind a real HAProxy on loopback, configured as deploy/haproxy.cfg
// says: new rooms spread over the fleet, a room's players reach the relay that has it by
// its code, a drained relay plays its rooms to the end and makes no new ones, and a
// killed relay takes only its own rooms.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "HaproxyProcess.h"
#include "RelayClient.h"
#include "RelayProcess.h"
#include "TempFolder.h"

namespace tarven::relay::test {
namespace {

using online::Role;
using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kProtocol = online::kRoomProtocol;

online::WireMessage room(online::RoomMessage message) { return online::WireMessage(std::move(message)); }
online::WireMessage game(net::Message message) { return online::WireMessage(std::move(message)); }

// The relays A, B and C, each on an address of its own, and HAProxy in front on 127.0.0.1.
struct Fleet {
    std::map<char, std::unique_ptr<RelayProcess>> relays;
    std::unique_ptr<HaproxyProcess> proxy;
    std::uint16_t port = 0;

    Fleet() {
        std::map<char, std::string> addresses;
        int host = 2;
        for (const char id : {'A', 'B', 'C'}) {
            // Every room comes from the proxy's one address, which takes more than a
            // household's share (a busy machine takes many tries before the proxy's check
            // sees the drain).
            relays[id] = std::make_unique<RelayProcess>(
                std::vector<std::string>{"--fleet-id", std::string(1, id), "--rooms-per-address", "1000",
                                         "--per-address", "1000", "--http-rate", "10000", "--http-burst", "10000"},
                "127.0.0." + std::to_string(host++));
            addresses[id] = relays[id]->address();
        }
        proxy = std::make_unique<HaproxyProcess>(addresses);
        port = proxy->port();
    }

    std::unique_ptr<RelayClient> client(const std::string& code = {}) {
        std::string error;
        auto c = RelayClient::open(port, error, {}, code.empty() ? "/play" : "/play?room=" + code);
        EXPECT_TRUE(c) << error;
        return c;
    }
};

std::optional<online::Seated> seatOf(const std::optional<online::WireMessage>& message) {
    if (!message) return std::nullopt;
    const auto* roomMessage = std::get_if<online::RoomMessage>(&*message);
    if (!roomMessage || !std::holds_alternative<online::Seated>(*roomMessage)) return std::nullopt;
    return std::get<online::Seated>(*roomMessage);
}

// A maker and its guest, both through the proxy.
struct Pair {
    std::unique_ptr<RelayClient> maker, guest;
    std::string code;
    std::uint64_t polls = 0;

    explicit Pair(Fleet& fleet) {
        maker = fleet.client();
        if (!maker) return;
        maker->send(room(online::MakeRoom{kProtocol, "test", 99}));
        const std::optional<online::Seated> made = seatOf(maker->receiveNotAlive(5));
        if (!made) return;  // refused: `code` stays empty
        code = made->code;
        guest = fleet.client(code);
        if (!guest) return;
        guest->send(room(online::JoinRoom{kProtocol, "test", code, Role::Guest}));
        EXPECT_EQ(seatOf(guest->receiveNotAlive(5)).value_or(online::Seated{}).code, code);
        EXPECT_EQ(guest->receiveNotAlive(5), room(online::Presence{true}));
        EXPECT_EQ(maker->receiveNotAlive(5), room(online::Presence{true}));
    }
    char relay() const { return code.empty() ? 0 : code.front(); }
    // Both say they are alive, as clients do every second, and what came is let go.
    void tend() {
        for (RelayClient* client : {maker.get(), guest.get()}) {
            if (!client) continue;
            client->send(room(online::Alive{}));
            while (client->receiveBytes(0)) {
            }
        }
    }
    // The maker's polls reach the guest, the guest's key the maker.
    void playsOn() {
        ASSERT_TRUE(maker && guest);
        const net::Polls next{polls, {{2, "a"}}};
        maker->send(game(next));
        polls += 3;
        EXPECT_EQ(guest->receiveNotAlive(5), game(next)) << "room " << code;
    }
};

TEST(Fleet, RoomsSpreadOverTheRelaysAndTheirPlayersReachThemByTheCode) {
    if (!HaproxyProcess::installed()) GTEST_SKIP() << "no haproxy (Debian package haproxy)";
    Fleet fleet;
    std::vector<std::unique_ptr<Pair>> pairs;
    std::set<char> relays;
    for (int i = 0; i < 6; ++i) {
        pairs.push_back(std::make_unique<Pair>(fleet));
        relays.insert(pairs.back()->relay());
    }
    EXPECT_EQ(relays, (std::set<char>{'A', 'B', 'C'}));
    for (auto& pair : pairs) pair->playsOn();
}

TEST(Fleet, ADrainedRelayPlaysItsRoomsToTheEndThenStopsAndNewRoomsGoElsewhere) {
    if (!HaproxyProcess::installed()) GTEST_SKIP() << "no haproxy (Debian package haproxy)";
    Fleet fleet;
    std::unique_ptr<Pair> onA;
    for (int i = 0; i < 6 && !onA; ++i) {
        auto pair = std::make_unique<Pair>(fleet);
        if (pair->relay() == 'A') onA = std::move(pair);
    }
    ASSERT_TRUE(onA);
    RelayProcess& a = *fleet.relays['A'];
    a.signal(SIGUSR2);
    // Once the proxy's check has seen it, every new room is made on B or C.
    int inARow = 0;
    const auto until = Clock::now() + std::chrono::seconds(15);
    while (inARow < 6 && Clock::now() < until) {
        Pair pair(fleet);
        inARow = pair.relay() == 'B' || pair.relay() == 'C' ? inARow + 1 : 0;
        onA->tend();  // however long this takes on a busy machine
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // makers come as people do, not in a spin
    }
    EXPECT_EQ(inARow, 6) << "new rooms still reach the drained relay: " << a.log();
    // Its room plays on, to its end; then, both players gone, the relay ends by itself.
    onA->playsOn();
    onA->playsOn();
    ASSERT_TRUE(a.running());
    onA->maker->send(game(net::End{onA->polls}));
    onA->guest->receiveNotAlive(5);
    onA->guest->close();
    onA->maker->close();
    EXPECT_EQ(a.wait(10), 0) << a.log();
}

TEST(Fleet, AKilledRelayTakesOnlyItsOwnRooms) {
    if (!HaproxyProcess::installed()) GTEST_SKIP() << "no haproxy (Debian package haproxy)";
    Fleet fleet;
    std::map<char, std::unique_ptr<Pair>> byRelay;
    for (int i = 0; i < 9 && byRelay.size() < 3; ++i) {
        auto pair = std::make_unique<Pair>(fleet);
        const char relay = pair->relay();
        if (relay != 0 && byRelay.count(relay) == 0) byRelay[relay] = std::move(pair);
    }
    ASSERT_EQ(byRelay.size(), 3u);
    fleet.relays['A']->signal(SIGKILL);
    EXPECT_TRUE(byRelay['A']->maker->closedWithin(5));
    EXPECT_TRUE(byRelay['A']->guest->closedWithin(5));
    byRelay['B']->playsOn();
    byRelay['C']->playsOn();
}

// A relay's own word to a load balancer: 200 while it makes rooms, 503 once drained;
// drained with no room, it ends at once.
TEST(Fleet, HealthSaysWhetherTheRelayMakesRooms) {
    RelayProcess relay({"--fleet-id", "k", "--grace", "1"});
    ASSERT_NE(relay.port(), 0);
    EXPECT_EQ(httpRequest(relay.port(), "/health").value_or(HttpAnswer{}).status, 200);
    std::string error;
    auto maker = RelayClient::open(relay.port(), error);
    ASSERT_TRUE(maker) << error;
    maker->send(room(online::MakeRoom{kProtocol, "test", 1}));
    EXPECT_EQ(seatOf(maker->receiveNotAlive(5)).value_or(online::Seated{}).code.front(), 'K');
    relay.signal(SIGUSR2);
    const auto until = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (status != 503 && Clock::now() < until) status = httpRequest(relay.port(), "/health").value_or(HttpAnswer{}).status;
    EXPECT_EQ(status, 503);
    auto late = RelayClient::open(relay.port(), error);
    ASSERT_TRUE(late) << error;
    late->send(room(online::MakeRoom{kProtocol, "test", 2}));
    EXPECT_EQ(late->receiveNotAlive(5), room(online::RoomGone{online::RoomGone::Why::Refused}));
    EXPECT_TRUE(relay.running());
    maker->close();  // its room, the last, ends with it: so does the relay
    EXPECT_EQ(relay.wait(10), 0) << relay.log();
}

}  // namespace
}  // namespace tarven::relay::test
