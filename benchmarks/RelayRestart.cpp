// What a relay's restart costs a room of three: a maker, its guest and a watcher play on a
// real tarven-relay, their game run ahead (clocks 40 times the real one) to the minute
// asked, with a key every half second at the maker and every two at the guest (cursor
// moves in the shop); then the relay is
// stopped (SIGTERM) and started again on its port with its key, with its usual limits, the
// clocks back at the game's own pace, and the program says how long until each seat was
// back: the maker and the guest playing with each other again, the watcher watching again
// with the whole game.
//   tarven_relay_restart [--log] [--down SECONDS] [MINUTES...]
//     MINUTES: of each game (default: 1 10); --log: the restarted relay's log of rooms and
//     players on stderr; --down: the relay started again that long after it ended (0)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RelayStarted.h"
#include "core/ProgramObserver.h"
#include "online/RoomLinks.h"
#include "platform/ForwardingPlatform.h"
#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"
#include "session/GameSession.h"
#include "websocket/WebSocketChannel.h"

using namespace tarven;
using Clock = std::chrono::steady_clock;

namespace {

double seconds() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
void sleepFor(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// The game's clock, `speed` times the real one until told otherwise; keys pressed from
// another thread. Told to leave, it ends at its next wait.
class FastMachine : public FramebufferPlatform {
public:
    explicit FastMachine(double speed) : speed_(speed), realAt_(seconds()) {}
    void pressFromOutside(const std::string& key) {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(key);
    }
    void realPace() {
        const std::lock_guard<std::mutex> lock(mutex_);
        gameAt_ = gameNow();
        realAt_ = seconds();
        speed_ = 1.0;
    }
    void leave() { leave_ = true; }
    [[noreturn]] void endProgram() override { throw ProgramExit{0}; }

protected:
    double now() override {
        const std::lock_guard<std::mutex> lock(mutex_);
        return gameNow();
    }
    void waitForInput(double until) override {
        if (leave_) throw ProgramExit{0};
        double speed = 1.0;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            for (const std::string& key : waiting_) keyPressed(key);
            waiting_.clear();
            speed = speed_;
        }
        const double wait = std::min((until - now()) / speed, 0.001);
        if (wait > 0) sleepFor(wait);
    }
    void present(const Screen&) override {}
    void startTone(float, double, double) override {}

private:
    double gameNow() const { return gameAt_ + (seconds() - realAt_) * speed_; }
    std::mutex mutex_;
    double speed_;
    double realAt_;
    double gameAt_ = 0.0;
    std::deque<std::string> waiting_;
    std::atomic<bool> leave_{false};
};

// The last status line of a seat, and when, after the relay went, a line that says the
// seat is back (begins with `back`) came after one that says it is away.
struct Seat {
    std::mutex mutex;
    std::string line;
    std::string back;
    bool watching = false;
    bool away = false;
    double backAt = 0.0;
    void tell(const net::Status& status) {
        const std::lock_guard<std::mutex> lock(mutex);
        line = status.line;
        if (!watching) return;
        if (line.rfind(back, 0) != 0) {
            away = true;
            backAt = 0;  // away again: only the last return counts
        } else if (away && backAt == 0) {
            backAt = seconds();
        }
    }
    void relayGoes() {
        const std::lock_guard<std::mutex> lock(mutex);
        watching = true;
    }
    // Seconds from `from`; -1 while it is not back.
    double backAfter(double from) {
        const std::lock_guard<std::mutex> lock(mutex);
        return backAt > 0 ? backAt - from : -1.0;
    }
    std::string last() {
        const std::lock_guard<std::mutex> lock(mutex);
        return line;
    }
};

// A tarven-relay on 127.0.0.1 with the key in `keyFile`; `extra` words after the usual.
struct Relay {
    pid_t pid = -1;
    std::uint16_t port = 0;
    Relay(const std::string& keyFile, std::uint16_t atPort, std::vector<std::string> extra, bool log = false) {
        std::vector<std::string> words = {TARVEN_RELAY_PROGRAM, "--bind", "127.0.0.1", "--port", std::to_string(atPort),
                                          "--key", keyFile};
        if (!log) words.push_back("--quiet");
        words.insert(words.end(), extra.begin(), extra.end());
        const bench::StartedRelay started = bench::startRelay(std::move(words));
        pid = started.pid;
        char text[512];
        if (started.output && fgets(text, sizeof text, started.output)) port = bench::portListenedOn(text);
        if (started.output) fclose(started.output);
    }
    void stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    ~Relay() { stop(); }
};

constexpr std::uint64_t kSeed = 4321;
constexpr double kSpeed = 40.0;

void measure(double minutes, bool logRestarted, double down) {
    const std::filesystem::path keyFile =
        std::filesystem::temp_directory_path() / ("tarven-restart-" + std::to_string(getpid()) + ".key");
    // Run ahead, the room's limits of messages and polls a second are the clock's speed
    // times their usual; once restarted, the relay has its usual ones.
    auto relay = std::make_unique<Relay>(keyFile.string(), 0,
                                         std::vector<std::string>{"--rate", "100000", "--burst", "100000",
                                                                  "--byte-rate", "100000000", "--byte-burst",
                                                                  "100000000", "--poll-rate", "100000000"});
    if (relay->port == 0) {
        std::fprintf(stderr, "tarven_relay_restart: the relay did not start\n");
        std::exit(1);
    }
    const std::uint16_t port = relay->port;
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/play";
    online::RoomError error;
    auto maker = online::RoomHostLink::make(websocket::webSocketOpener(), url, kSeed, error);
    online::RoomTimes ahead;
    ahead.mostPollsPerSecond = 1e9;
    auto guest = maker ? online::RoomGuestLink::join(websocket::webSocketOpener(), url, maker->seat().code,
                                                     online::Role::Guest, error, ahead)
                       : nullptr;
    auto watcher = guest ? online::RoomGuestLink::join(websocket::webSocketOpener(), url, maker->seat().code,
                                                       online::Role::Watcher, error, ahead)
                         : nullptr;
    if (!watcher) {
        std::fprintf(stderr, "tarven_relay_restart: %s\n", error.words.c_str());
        std::exit(1);
    }
    FastMachine makerMachine(kSpeed), guestMachine(kSpeed), watcherMachine(kSpeed);
    Seat makerSeat, guestSeat, watcherSeat;
    makerSeat.back = guestSeat.back = "playing with";
    watcherSeat.back = "watching";
    std::atomic<std::uint64_t> made{0}, watched{0};
    const auto countPolls = [](Platform& inner, std::atomic<std::uint64_t>& polls) {
        struct Counting : ForwardingPlatform {
            Counting(Platform& p, std::atomic<std::uint64_t>& n) : ForwardingPlatform(p), n_(n) {}
            std::string pollKey() override {
                ++n_;
                return ForwardingPlatform::pollKey();
            }
            std::atomic<std::uint64_t>& n_;
        };
        return std::make_unique<Counting>(inner, polls);
    };
    std::thread makerThread([&] {
        try {
            SessionAsked asked = SessionAsked::host(*maker, kSeed);
            asked.status = [&](const net::Status& s) { makerSeat.tell(s); };
            ProgramObserver observer;
            GameSession session(makerMachine, asked, observer);
            auto counted = countPolls(session, made);
            runProgram(*counted, observer);
        } catch (const ProgramExit&) {
        }
    });
    const auto follow = [&](FastMachine& machine, online::RoomGuestLink& link, Seat& seat,
                            std::atomic<std::uint64_t>* polls) {
        try {
            SessionAsked asked = SessionAsked::guest(link);
            asked.status = [&](const net::Status& s) { seat.tell(s); };
            ProgramObserver observer;
            GameSession session(machine, asked, observer);
            std::unique_ptr<ForwardingPlatform> counted;
            Platform* top = &session;
            if (polls) {
                counted = countPolls(session, *polls);
                top = counted.get();
            }
            runProgram(*top, observer);
        } catch (const ProgramExit&) {
        }
    };
    std::thread guestThread([&] { follow(guestMachine, *guest, guestSeat, nullptr); });
    std::thread watcherThread([&] { follow(watcherMachine, *watcher, watcherSeat, &watched); });

    // The players' keys, their cursors up and down in the shop, at the game's time.
    std::atomic<bool> pressing{true};
    std::thread keys([&] {
        const char* const makerKeys[] = {"x", "w"};
        const char* const guestKeys[] = {"2", "8"};
        for (int n = 0; pressing; ++n) {
            makerMachine.pressFromOutside(makerKeys[n % 2]);
            if (n % 4 == 0) guestMachine.pressFromOutside(guestKeys[(n / 4) % 2]);
            sleepFor(0.5 / kSpeed);
        }
    });
    const double runAhead = minutes * 60.0 / kSpeed;
    sleepFor(runAhead);
    pressing = false;
    keys.join();
    for (FastMachine* m : {&makerMachine, &guestMachine, &watcherMachine}) m->realPace();
    // The watcher, run ahead, may trail the game: it catches up first, so that what follows
    // is the restart's alone.
    for (const double by = seconds() + 60; watched + 250 < made && seconds() < by;) sleepFor(0.01);
    const std::uint64_t pollsBefore = made;

    for (Seat* s : {&makerSeat, &guestSeat, &watcherSeat}) s->relayGoes();
    const double stoppedAt = seconds();
    relay->stop();
    sleepFor(down);
    relay = std::make_unique<Relay>(keyFile.string(), port, std::vector<std::string>{}, logRestarted);
    const double startedAt = seconds();
    // Back, and still back 5 s later: a seat the relay takes and drops again is not back.
    const double until = startedAt + 180.0;
    double watcherCaughtUp = -1.0;
    double allBackAt = 0.0;
    while (seconds() < until) {
        if (watcherSeat.backAfter(startedAt) < 0) watcherCaughtUp = -1.0;
        if (watcherCaughtUp < 0 && watcherSeat.backAfter(startedAt) >= 0 && watched + 250 >= made) {
            watcherCaughtUp = seconds() - startedAt;
        }
        const bool allBack =
            makerSeat.backAfter(startedAt) >= 0 && guestSeat.backAfter(startedAt) >= 0 && watcherCaughtUp >= 0;
        if (!allBack) {
            allBackAt = 0.0;
        } else if (allBackAt == 0.0) {
            allBackAt = seconds();
        } else if (seconds() - allBackAt >= 5.0) {
            break;
        }
        sleepFor(0.01);
    }
    const auto shown = [](double s) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f s", s);
        return s < 0 ? std::string("-") : std::string(text);
    };
    std::printf("| %.0f min | %llu | %s | %s | %s | %s | %s |\n", minutes,
                static_cast<unsigned long long>(pollsBefore), shown(startedAt - stoppedAt).c_str(),
                shown(makerSeat.backAfter(startedAt)).c_str(), shown(guestSeat.backAfter(startedAt)).c_str(),
                shown(watcherSeat.backAfter(startedAt)).c_str(), shown(watcherCaughtUp).c_str());
    if (allBackAt == 0.0) {
        std::printf("  (not all back to stay within 180 s: the maker says \"%s\", the guest \"%s\", the watcher \"%s\")\n",
                    makerSeat.last().c_str(), guestSeat.last().c_str(), watcherSeat.last().c_str());
    }
    std::fflush(stdout);
    for (FastMachine* m : {&makerMachine, &guestMachine, &watcherMachine}) m->leave();
    makerThread.join();
    guestThread.join();
    watcherThread.join();
    relay->stop();
    std::filesystem::remove(keyFile);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> minutes;
    bool log = false;
    double down = 0.0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--log") {
            log = true;
        } else if (std::string(argv[i]) == "--down" && i + 1 < argc) {
            down = std::atof(argv[++i]);
        } else {
            minutes.push_back(std::atof(argv[i]));
        }
    }
    if (minutes.empty()) minutes = {1, 10};
    std::printf("| game | its polls | relay down | maker back | guest back | watcher back | watcher has the game |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const double m : minutes) measure(m, log, down);
    return 0;
}
