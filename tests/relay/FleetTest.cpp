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

#include "RelayClient.h"
#include "RelayProcess.h"
#include "TempFolder.h"

#ifndef TARVEN_SOURCE_DIR
#error "TARVEN_SOURCE_DIR is where deploy/haproxy.cfg is"
#endif

namespace tarven::relay::test {
namespace {

using online::Role;
using Clock = std::chrono::steady_clock;
constexpr std::uint16_t kProtocol = online::kRoomProtocol;

online::WireMessage room(online::RoomMessage message) { return online::WireMessage(std::move(message)); }
online::WireMessage game(net::Message message) { return online::WireMessage(std::move(message)); }

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::uint16_t freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

bool haveHaproxy() { return std::system("command -v haproxy >/dev/null 2>&1") == 0; }

// The relays A, B and C, each on an address of its own, and HAProxy in front on 127.0.0.1.
struct Fleet {
    std::map<char, std::unique_ptr<RelayProcess>> relays;
    tarven::test::TempFolder folder;
    pid_t proxy = -1;
    std::uint16_t port = 0;

    Fleet() {
        std::ifstream example(std::string(TARVEN_SOURCE_DIR) + "/deploy/haproxy.cfg");
        std::stringstream text;
        text << example.rdbuf();
        std::string config = text.str();
        const std::map<char, std::string> exampleAddress{{'A', "10.0.0.11:7437"}, {'B', "10.0.0.12:7437"},
                                                          {'C', "10.0.0.13:7437"}};
        int host = 2;
        for (const auto& [id, address] : exampleAddress) {
            // Every room comes from the proxy's one address, which takes more than a
            // household's share.
            auto relay = std::make_unique<RelayProcess>(
                std::vector<std::string>{"--fleet-id", std::string(1, id), "--rooms-per-address", "1000"},
                "127.0.0." + std::to_string(host++));
            config = replaced(config, address, relay->address());
            relays[id] = std::move(relay);
        }
        port = freePort();
        config = replaced(config, "bind :80", "bind 127.0.0.1:" + std::to_string(port));
        const std::string path = folder.path() / "haproxy.cfg";
        std::ofstream(path) << config;
        proxy = fork();
        if (proxy == 0) {
            execlp("haproxy", "haproxy", "-db", "-q", "-f", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up once it answers a health check of its relays.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            const std::optional<HttpAnswer> answer = httpRequest(port, "/health");
            if (answer && answer->status == 200) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "HAProxy did not answer on port " << port;
    }
    ~Fleet() {
        if (proxy > 0) {
            kill(proxy, SIGKILL);
            waitpid(proxy, nullptr, 0);
        }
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
    if (!haveHaproxy()) GTEST_SKIP() << "no haproxy (Debian package haproxy)";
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
    if (!haveHaproxy()) GTEST_SKIP() << "no haproxy (Debian package haproxy)";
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
    }
    EXPECT_EQ(inARow, 6) << "new rooms still reach the drained relay";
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
    if (!haveHaproxy()) GTEST_SKIP() << "no haproxy (Debian package haproxy)";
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
