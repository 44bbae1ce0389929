// Network play at the game's pace: two machines paced by the real clock (as the window is,
// without a window), each showing 60 frames a second, in the shop, where both players move
// their cursors, a key each every half second, in turn. Over loopback, and through the
// tests' relay holding every packet 40 ms each way, it prints the medians over the keys of
// how long a key takes from its arrival at its program to the first frame that shows it
// read by the game: the host's own on the host's screen, the guest's own on the guest's,
// the host's on the guest's and the guest's on the host's; and the bytes a second each way.
// Then a guest that leaves a game that has gone on for a while and comes back to it: how
// long it takes to catch up.
//   tarven_network_benchmark [KEYS [SECONDS]]   KEYS: each side's (default 24); SECONDS: of
//                                               the game before the guest comes back (60)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LossyRelay.h"
#include "core/ProgramObserver.h"
#include "network/EnetLink.h"
#include "platform/ForwardingPlatform.h"
#include "session/GameSession.h"
#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"

using namespace tarven;
using Clock = std::chrono::steady_clock;

namespace {

double seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
void sleepFor(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// A quarter second and a share of a frame, so that the keys fall at every point of a frame:
// at whole quarter seconds they would all fall at the same one.
double aPersonsPause() {
    static std::mt19937 random(7);
    return 0.25 + std::uniform_real_distribution<double>(0.0, 1.0 / 60)(random);
}

// The shared framebuffer on the real clock, with keys pressed from another thread and a
// note of when each frame is shown. Told to leave, it ends at its next wait, as a closed
// window does.
class PacedMachine : public FramebufferPlatform {
public:
    void pressFromOutside(const std::string& key) {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(key);
    }
    void leave() { leave_ = true; }
    std::vector<double> frames() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return frames_;
    }
    [[noreturn]] void endProgram() override { throw ProgramExit{0}; }

protected:
    double now() override { return seconds(); }
    void waitForInput(double until) override {
        if (leave_) throw ProgramExit{0};
        takeWaiting();
        const double wait = std::min(until - now(), 0.001);
        if (wait > 0) sleepFor(wait);
        takeWaiting();
    }
    void present(const Screen&) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        frames_.push_back(seconds());
    }
    void startTone(float, double, double) override {}

private:
    void takeWaiting() {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& key : waiting_) keyPressed(key);
        waiting_.clear();
    }
    std::mutex mutex_;
    std::deque<std::string> waiting_;
    std::vector<double> frames_;
    std::atomic<bool> leave_{false};
};

// The game's view of its machine: when it read each key, and how many polls.
class ReadWatch : public ForwardingPlatform {
public:
    explicit ReadWatch(Platform& inner) : ForwardingPlatform(inner) {}
    std::string pollKey() override {
        std::string key = ForwardingPlatform::pollKey();
        ++polls_;
        if (!key.empty()) {
            const std::lock_guard<std::mutex> lock(mutex_);
            reads_.emplace_back(key, seconds());
        }
        return key;
    }
    std::vector<double> readsOf(const std::string& a, const std::string& b) {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<double> at;
        for (const auto& [key, t] : reads_) {
            if (key == a || key == b) at.push_back(t);
        }
        return at;
    }
    std::uint64_t polls() const { return polls_; }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::string, double>> reads_;
    std::atomic<std::uint64_t> polls_{0};
};

constexpr std::uint64_t kSeed = 1234;
const char* const kHostKeys[] = {"x", "w"};  // Yellow's cursor down and up
const char* const kGuestKeys[] = {"2", "8"};  // Green's

// One machine's game, on a thread of its own, until its machine leaves.
struct Machine {
    PacedMachine paced;
    std::unique_ptr<ReadWatch> watch;
    std::thread thread;
    std::atomic<bool> ready{false};
    void leave() {
        paced.leave();
        thread.join();
    }
};

void runHost(Machine& m, net::EnetHostLink& link) {
    m.thread = std::thread([&m, &link] {
        try {
            SessionAsked asked = SessionAsked::host(link, kSeed);
            ProgramObserver observer;
            GameSession game(m.paced, asked, observer);
            m.watch = std::make_unique<ReadWatch>(game);
            m.ready = true;
            runProgram(*m.watch, observer);
        } catch (const ProgramExit&) {
        }
    });
    while (!m.ready) sleepFor(0.001);
}

void runGuest(Machine& m, net::EnetGuestLink& link) {
    m.thread = std::thread([&m, &link] {
        try {
            SessionAsked asked = SessionAsked::guest(link);
            ProgramObserver observer;
            GameSession game(m.paced, asked, observer);
            m.watch = std::make_unique<ReadWatch>(game);
            m.ready = true;
            runProgram(*m.watch, observer);
        } catch (const ProgramExit&) {
        }
    });
    while (!m.ready) sleepFor(0.001);
}

std::unique_ptr<net::EnetGuestLink> join(net::EnetHostLink& host, std::uint16_t port, const std::string& token = {}) {
    std::string error;
    std::unique_ptr<net::EnetGuestLink> guest;
    std::thread joiner([&] { guest = net::EnetGuestLink::join("127.0.0.1", port, 5, error, token); });
    joiner.join();
    if (!guest) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);
    (void)host;
    return guest;
}

// The nth key pressed, to the first frame after the nth read of that side's keys.
double medianMs(const std::vector<double>& pressed, const std::vector<double>& read, const std::vector<double>& frames) {
    std::vector<double> delays;
    for (std::size_t i = 0; i < std::min(pressed.size(), read.size()); ++i) {
        const auto frame = std::lower_bound(frames.begin(), frames.end(), read[i]);
        if (frame != frames.end()) delays.push_back(*frame - pressed[i]);
    }
    if (delays.empty()) return -1;
    std::sort(delays.begin(), delays.end());
    return 1000 * delays[delays.size() / 2];
}

struct Flow {
    double messages, payload, wire;  // bytes a second
};
Flow flowOf(const net::Traffic& before, const net::Traffic& after, double length) {
    const double packets = static_cast<double>(after.packetsSent - before.packetsSent);
    const double payload = static_cast<double>(after.bytesSent - before.bytesSent);
    // Each datagram also carries 8 bytes of UDP header and 20 of IPv4.
    return {static_cast<double>(after.messageBytesSent - before.messageBytesSent) / length, payload / length,
            (payload + 28 * packets) / length};
}

void measureLink(const char* name, int oneWayMs, int keys) {
    std::string error;
    auto hostLink = net::EnetHostLink::listen(0, kSeed, error);
    if (!hostLink) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);
    std::unique_ptr<net::test::LossyRelay> relay;
    if (oneWayMs > 0) relay = std::make_unique<net::test::LossyRelay>(hostLink->port(), 0.0, oneWayMs, oneWayMs);
    const std::uint16_t port = relay ? relay->port() : hostLink->port();
    std::unique_ptr<net::EnetGuestLink> guestLink;
    std::thread joiner([&] { guestLink = net::EnetGuestLink::join("127.0.0.1", port, 5, error); });
    while (!hostLink->connected() && error.empty()) hostLink->service(5);
    joiner.join();
    if (!guestLink) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);

    Machine host, guest;
    runHost(host, *hostLink);
    runGuest(guest, *guestLink);
    sleepFor(1.0);  // into the shop

    const net::Traffic hostBefore = hostLink->traffic(), guestBefore = guestLink->traffic();
    const double start = seconds();
    std::vector<double> hostPressed, guestPressed;
    for (int i = 0; i < keys; ++i) {
        sleepFor(aPersonsPause());
        hostPressed.push_back(seconds());
        host.paced.pressFromOutside(kHostKeys[i % 2]);
        sleepFor(aPersonsPause());
        guestPressed.push_back(seconds());
        guest.paced.pressFromOutside(kGuestKeys[i % 2]);
    }
    sleepFor(0.5);
    const double length = seconds() - start;
    const Flow down = flowOf(hostBefore, hostLink->traffic(), length);
    const Flow up = flowOf(guestBefore, guestLink->traffic(), length);

    const std::vector<double> hostFrames = host.paced.frames(), guestFrames = guest.paced.frames();
    std::printf("%-18s %8.1f %9.1f %12.1f %12.1f   (ms, medians of %d keys each)\n", name,
                medianMs(hostPressed, host.watch->readsOf("x", "w"), hostFrames),
                medianMs(guestPressed, guest.watch->readsOf("2", "8"), guestFrames),
                medianMs(hostPressed, guest.watch->readsOf("x", "w"), guestFrames),
                medianMs(guestPressed, host.watch->readsOf("2", "8"), hostFrames), keys);
    std::printf("%-18s host to guest %4.0f B/s of messages, %4.0f B/s UDP payload, %5.0f B/s with UDP/IP headers\n",
                "", down.messages, down.payload, down.wire);
    std::printf("%-18s guest to host %4.0f B/s of messages, %4.0f B/s UDP payload, %5.0f B/s with UDP/IP headers\n",
                "", up.messages, up.payload, up.wire);
    std::fflush(stdout);
    guest.leave();
    host.leave();
}

// A game that goes on for `length` seconds, both pressing keys, then the guest leaves and
// comes back with its token: the time until its game has read every poll the host's had.
void measureReturn(double length) {
    std::string error;
    auto hostLink = net::EnetHostLink::listen(0, kSeed, error);
    if (!hostLink) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);
    std::unique_ptr<net::EnetGuestLink> guestLink;
    std::thread joiner([&] { guestLink = net::EnetGuestLink::join("127.0.0.1", hostLink->port(), 5, error); });
    while (!hostLink->connected() && error.empty()) hostLink->service(5);
    joiner.join();
    if (!guestLink) std::fprintf(stderr, "%s\n", error.c_str()), std::exit(1);
    Machine host;
    auto guest = std::make_unique<Machine>();
    runHost(host, *hostLink);
    runGuest(*guest, *guestLink);
    const double until = seconds() + length;
    for (int i = 0; seconds() < until; ++i) {
        sleepFor(0.25);
        host.paced.pressFromOutside(kHostKeys[i % 2]);
        sleepFor(0.25);
        guest->paced.pressFromOutside(kGuestKeys[i % 2]);
    }
    const std::string token = guestLink->token();
    guest->leave();
    guestLink.reset();
    sleepFor(0.5);
    const std::uint64_t held = host.watch->polls();

    const double start = seconds();
    std::unique_ptr<net::EnetGuestLink> back = join(*hostLink, hostLink->port(), token);
    Machine again;
    runGuest(again, *back);
    while (again.watch->polls() < held) sleepFor(0.001);
    const double took = seconds() - start;
    std::printf("a guest back in a game of %.0f s (%llu polls): caught up in %.2f s, %.0f polls a second\n", length,
                static_cast<unsigned long long>(held), took, static_cast<double>(held) / took);
    std::fflush(stdout);
    again.leave();
    host.leave();
}

}  // namespace

int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const double length = argc > 2 ? std::max(1.0, std::atof(argv[2])) : 60.0;
    std::printf("%-18s %8s %9s %12s %12s\n", "link", "host own", "guest own", "host->guest", "guest->host");
    measureLink("loopback", 0, keys);
    measureLink("80 ms round trip", 40, keys);
    measureReturn(length);
    std::_Exit(0);  // the host's link may still be saying goodbye
}
