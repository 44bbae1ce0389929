// Network play over loopback, at the game's own pace: two machines paced by the real clock
// (as the window is, without a window) play the shop and the placement into the battle,
// where the guest's player presses keys during Yellow's aiming turn. Prints how long a key pressed at the guest takes to reach the guest's game
// (the host's game reads it, the guest's replays it), and the bytes each way a second.
//   tarven_network_benchmark [KEYS]   KEYS: how many keys the guest presses (default 40)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/ProgramObserver.h"
#include "network/NetPlatforms.h"
#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"
#include "platform/SeededPlatform.h"

using namespace tarven;
using Clock = std::chrono::steady_clock;

namespace {

double seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// The shared framebuffer on the real clock, with keys pressed from another thread.
class PacedMachine : public FramebufferPlatform {
public:
    void pressFromOutside(const std::string& key) {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(key);
    }
    [[noreturn]] void endProgram() override { throw ProgramExit{0}; }

protected:
    double now() override { return seconds(); }
    void waitForInput(double until) override {
        takeWaiting();
        const double wait = std::min(until - now(), 0.001);
        if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        takeWaiting();
    }
    void present(const Screen&) override {}
    void startTone(float, double, double) override {}

private:
    void takeWaiting() {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& key : waiting_) keyPressed(key);
        waiting_.clear();
    }
    std::mutex mutex_;
    std::deque<std::string> waiting_;
};

// When each key reached the guest's game.
struct KeyArrivals {
    std::mutex mutex;
    std::vector<std::pair<std::string, double>> arrivals;
};

// The guest's machine as its game sees it, round the replay of the host's stream.
class ArrivalWatch : public ForwardingPlatform {
public:
    ArrivalWatch(Platform& inner, KeyArrivals& arrivals) : ForwardingPlatform(inner), arrivals_(arrivals) {}
    std::string pollKey() override {
        std::string key = ForwardingPlatform::pollKey();
        if (!key.empty()) {
            const std::lock_guard<std::mutex> lock(arrivals_.mutex);
            arrivals_.arrivals.emplace_back(key, seconds());
        }
        return key;
    }

private:
    KeyArrivals& arrivals_;
};

void pressAfter(PacedMachine& machine, double delay, const std::string& key) {
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    machine.pressFromOutside(key);
}

}  // namespace

int main(int argc, char** argv) {
    const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    std::string error;
    auto hostSession = net::HostSession::listen(0, 1234, error);
    if (!hostSession) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    std::unique_ptr<net::GuestSession> guestSession;
    std::thread joiner([&] { guestSession = net::GuestSession::join("127.0.0.1", hostSession->port(), 5, error); });
    while (!hostSession->connected() && error.empty()) hostSession->service(5);
    joiner.join();
    if (!guestSession) return std::fprintf(stderr, "%s\n", error.c_str()), 1;

    PacedMachine hostMachine, guestMachine;
    KeyArrivals arrivals;
    std::thread host([&] {
        net::HostPlatform platform(hostMachine, *hostSession, [](const std::string&) {});
        SeededPlatform game(platform, 1234);
        ProgramObserver observer;
        observer.add(platform);
        try {
            runProgram(game, observer);
        } catch (const ProgramExit&) {
        }
    });
    std::thread guest([&] {
        net::GuestPlatform platform(guestMachine, *guestSession, [](const std::string&) {});
        Replayer replayer(platform, platform, false);
        ArrivalWatch watch(replayer, arrivals);
        SeededPlatform game(watch, platform.seed());
        ProgramObserver observer;
        observer.add(platform);
        try {
            runProgram(game, observer);
        } catch (const ProgramExit&) {
        }
    });

    // Both to Ready and into the placement; both drop their units where they stand.
    for (int i = 0; i < 6; ++i) pressAfter(hostMachine, 0.05, "x"), pressAfter(guestMachine, 0.05, "2");
    pressAfter(guestMachine, 0.3, "4");
    for (int i = 0; i < 3; ++i) pressAfter(hostMachine, 0.2, "s");
    for (int i = 0; i < 3; ++i) pressAfter(guestMachine, 0.2, "5");
    // Yellow's aiming turn, the battle's first poll loop: Green's player presses keys, which
    // travel and are read (and ignored, in Yellow's turn) as in any phase.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto sent0 = hostSession->traffic().bytesSent;
    const auto received0 = hostSession->traffic().bytesReceived;
    const double battle0 = seconds();

    std::vector<double> pressed;
    for (int i = 0; i < keys; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        pressed.push_back(seconds());
        guestMachine.pressFromOutside(i % 2 ? "8" : "2");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double battleSeconds = seconds() - battle0;

    const auto sent = hostSession->traffic().bytesSent - sent0;
    const auto received = hostSession->traffic().bytesReceived - received0;

    std::vector<double> delays;
    {
        const std::lock_guard<std::mutex> lock(arrivals.mutex);
        std::size_t next = 0;
        for (const auto& [key, at] : arrivals.arrivals) {
            if ((key == "2" || key == "8") && at > battle0 && next < pressed.size()) delays.push_back(at - pressed[next++]);
        }
    }
    std::sort(delays.begin(), delays.end());
    std::printf("guest keys read by the guest's game: %zu of %d\n", delays.size(), keys);
    if (!delays.empty()) {
        std::printf("key at the guest to the guest's game: median %.1f ms, min %.1f, max %.1f\n",
                    1000 * delays[delays.size() / 2], 1000 * delays.front(), 1000 * delays.back());
    }
    std::printf("during the battle (%.1f s): host to guest %.0f B/s, guest to host %.0f B/s (UDP payloads)\n",
                battleSeconds, sent / battleSeconds, received / battleSeconds);
    std::fflush(stdout);
    std::_Exit(0);  // the two games are still playing; they need no tidy end here
}
