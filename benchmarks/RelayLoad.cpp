// The relay under load: N rooms on a real tarven-relay over loopback, each a maker, its
// guest and a watcher, played at a person's pace (the maker's polls 35 times a second, as
// the host sends them every second frame, a key every half to whole second at each player,
// a check every two seconds, the watcher's Alive every second). It reports, for each N,
// the relay's share of one core (its utime and stime in /proc over the measured run) and
// its CPU a forward beside the kernel's floor of one send, its memory (VmRSS, VmHWM), and
// the time from a message's arrival at the relay to its forward's write (the relay's own
// histogram, --latency), with the time from the maker's send to the guest's read beside it;
// and, as the clients share the machine's cores with the relay, the clients' own share and
// the whole machine's.
//
//   tarven_relay_load [--rooms 100,1000,5000] [--seconds 20] [--threads N] [--client-threads 4] [--spin]
//                     [--relay PATH]
//
// --threads: the relay's event loops (its own default when not given: one a core).
// All the rooms are made and joined first, saying only Alive, then all play. With --spin
// the clients' threads never sleep, so that no forward costs the relay a wake-up.
//
// The clients run in this process, the relay in its own: 5,000 rooms are 15,000 sockets
// on each side, inside each process's limit of open files.

// Asio's headers in Boost 1.74 use std::exchange without including <utility>.
#include <utility>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RelayStarted.h"
#include "stream/RoomMessages.h"
#include "relay/Latency.h"

#ifndef TARVEN_RELAY_PROGRAM
#error "TARVEN_RELAY_PROGRAM names the relay to load"
#endif

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace tarven;

using Clock = std::chrono::steady_clock;
// Seconds on the steady clock, which setting the system time does not move. Every thread reads the
// same clock, so times taken on one can be compared with times taken on another.
double now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

constexpr double kPollsPerSecond = 35;
constexpr std::uint64_t kGamePollsPerMessage = 7;  // 250 passes a second in 35 messages
constexpr double kCheckSeconds = 2;

enum class Phase { SettingUp, Playing, Stopping };
// Only measure() moves the phase on. The players' threads read it in tick() to choose between
// wait() and play(), and in fail() to tell a wanted disconnect from a real one.
std::atomic<Phase> phase{Phase::SettingUp};
std::atomic<int> seatedRooms{0};
std::atomic<int> failures{0};
std::atomic<long> pollsSent{0};
// Runs on from one size to the next, unlike seatedRooms and failures, so measure() works with the
// difference between two readings.
std::atomic<long> pollsHeard{0};

// One WebSocket of a client, its messages handed to `heard`.
class Connection {
public:
    explicit Connection(asio::io_context& io) : ws_(io) {}
    // Both callbacks are called without a check for emptiness, so they have to be set before
    // open(), as setUp() does.
    std::function<void(std::string_view)> heard;
    std::function<void()> opened;

    // A join names its room in the address, as the clients do for a proxy in front of a fleet.
    void open(std::uint16_t port, const std::string& room = {}) {
        const std::string target = std::string(online::kPlayPath) + (room.empty() ? "" : "?room=" + room);
        ws_.next_layer().async_connect({asio::ip::make_address("127.0.0.1"), port}, [this, port, target](beast::error_code e) {
            if (e) return fail("connect", e);
            ws_.next_layer().set_option(tcp::no_delay(true));
            ws_.async_handshake("127.0.0.1:" + std::to_string(port), target,
                                [this](beast::error_code error) {
                                    if (error) return fail("handshake", error);
                                    ws_.binary(true);
                                    read();
                                    opened();
                                });
        });
    }
    void send(std::string bytes) {
        if (closed_) return;
        queue_.push_back(std::move(bytes));
        if (queue_.size() == 1) writeNext();
    }
    void close() {
        beast::error_code ignored;
        ws_.next_layer().close(ignored);
    }
    double lastSent = 0;

private:
    void fail(const char* what, beast::error_code error) {
        if (phase != Phase::Stopping) {
            // The count goes over all the connections of all the threads, so a relay that goes
            // away prints five lines and not thousands. Any failure also ends the wait for seats
            // in measure() and makes its result 1.
            if (failures++ < 5) std::fprintf(stderr, "relay load: %s: %s\n", what, error.message().c_str());
        }
        // From here on send() drops what it is given, so play() can go on calling it for a room
        // that has lost a connection.
        closed_ = true;
    }
    void read() {
        ws_.async_read(buffer_, [this](beast::error_code error, std::size_t) {
            if (error) return fail("read", error);
            const auto data = buffer_.cdata();
            // The view points into buffer_ and holds only until the consume() below, so `heard`
            // must copy whatever it wants to keep.
            heard(std::string_view(static_cast<const char*>(data.data()), data.size()));
            // The next async_read appends to what the buffer holds; without this, the following
            // message would arrive with this one still in front of it.
            buffer_.consume(buffer_.size());
            read();
        });
    }
    void writeNext() {
        ws_.async_write(asio::buffer(queue_.front()), [this](beast::error_code error, std::size_t) {
            if (error) return fail("write", error);
            queue_.erase(queue_.begin());
            if (!queue_.empty()) writeNext();
        });
    }
    websocket::stream<tcp::socket> ws_;
    beast::flat_buffer buffer_;
    std::vector<std::string> queue_;
    bool closed_ = false;
};

// A room's three machines, played by one thread.
struct Room {
    explicit Room(asio::io_context& io) : maker(io), guest(io), watcher(io) {}
    Connection maker, guest, watcher;
    std::string code;
    // One for each Seated answer. Until it reaches 3, tick() passes the room over, so nothing is
    // played into a room that is still filling.
    int seats = 0;
    // The polls sent so far, which makes it the `from` of the next message and the position that a
    // Check speaks of.
    std::uint64_t polls = 0;
    std::uint64_t guestKeys = 0;
    std::vector<std::string> keysToRead;  // the guest's, which the maker's game reads next
    double nextPoll = 0, nextMakerKey = 0, nextGuestKey = 0, nextCheck = 0, nextWatcherAlive = 0;
    std::array<std::pair<std::uint64_t, double>, 32> sent{};  // a poll message's `from` and when it went
    // Counts on without end and is taken modulo 32, so a new entry replaces the oldest. At 35
    // messages a second the ring reaches back about 0.9 s; a message heard later than that still
    // counts in pollsHeard but adds no delivery time.
    std::size_t sentAt = 0;
    bool playing = false;
};

std::optional<online::WireMessage> read(std::string_view bytes) { return online::decodeWire(bytes); }

// A WireMessage holds either a RoomMessage or a net::Message, each with its own alternatives; the
// type asked for decides at compile time which of them to open. Null means no message or one of
// another kind. The pointer reaches into `message`, so it is good only while that optional lives.
template <typename T>
const T* as(const std::optional<online::WireMessage>& message) {
    if (!message) return nullptr;
    if constexpr (std::is_constructible_v<online::RoomMessage, T>) {
        const auto* room = std::get_if<online::RoomMessage>(&*message);
        return room ? std::get_if<T>(room) : nullptr;
    } else {
        const auto* game = std::get_if<net::Message>(&*message);
        return game ? std::get_if<T>(game) : nullptr;
    }
}

// The rooms of one thread, set up a few at a time and then played.
class Players {
public:
    Players(int rooms, std::uint16_t port, unsigned seed) : port_(port), random_(seed) {
        for (int i = 0; i < rooms; ++i) rooms_.push_back(std::make_unique<Room>(io_));
    }
    void run(bool spin) {
        // At most 32 rooms of a thread are being set up at once: these start the chain, and each
        // room that fills up starts the next one from seated().
        for (int i = 0; i < 32 && next_ < rooms_.size(); ++i) setUp(*rooms_[next_++]);
        // The waiting timer also keeps io_.run() from returning when this thread has no rooms, as
        // happens with fewer rooms than threads.
        tick();
        if (!spin) {
            io_.run();
            return;
        }
        // Never asleep, so that no message to this thread costs the relay a wake-up.
        while (!io_.stopped()) io_.poll();
    }
    void stop() {
        // Called from the measuring thread, so the work is posted: sockets and timer are touched
        // only by the thread that runs io_. With the sockets closed and the timer cancelled no
        // work is left, and run() returns.
        asio::post(io_, [this] {
            for (auto& room : rooms_) {
                room->maker.close();
                room->guest.close();
                room->watcher.close();
            }
            timer_.cancel();
        });
    }
    // Written by this object's own thread without a lock, so it may be read only after that thread
    // is joined. Unlike the relay's histogram it is not restarted, and so takes in the seconds
    // before the measured run.
    relay::LatencyHistogram delivered;  // from the maker's send to the guest's read

private:
    void setUp(Room& room) {
        room.maker.heard = [this, &room](std::string_view bytes) { makerHeard(room, bytes); };
        room.guest.heard = [this, &room](std::string_view bytes) { guestHeard(room, bytes); };
        room.watcher.heard = [this, &room](std::string_view bytes) {
            if (as<online::Seated>(read(bytes))) seated(room);
        };
        room.maker.opened = [&room] { room.maker.send(online::encode(online::RoomMessage(online::MakeRoom{online::kRoomProtocol, "load", 1}))); };
        room.guest.opened = [&room] {
            room.guest.send(online::encode(online::RoomMessage(online::JoinRoom{online::kRoomProtocol, "load", room.code, online::Role::Guest})));
        };
        room.watcher.opened = [&room] {
            room.watcher.send(
                online::encode(online::RoomMessage(online::JoinRoom{online::kRoomProtocol, "load", room.code, online::Role::Watcher})));
        };
        room.maker.open(port_);
    }
    void seated(Room& room) {
        if (++room.seats < 3) return;
        ++seatedRooms;
        if (next_ < rooms_.size()) setUp(*rooms_[next_++]);
    }
    // Each room's rhythm starts at a moment of its own.
    void begin(Room& room, double t) {
        std::uniform_real_distribution<double> within(0, 1);
        room.nextPoll = t + within(random_) / kPollsPerSecond;
        room.nextMakerKey = t + 0.5 + within(random_) * 0.5;
        room.nextGuestKey = t + 0.5 + within(random_) * 0.5;
        room.nextCheck = t + within(random_) * kCheckSeconds;
        room.nextWatcherAlive = t + within(random_);
        room.playing = true;
    }
    // While the other rooms are being set up: only alive.
    void wait(Room& room, double t) {
        static const std::string alive = online::encode(online::RoomMessage(online::Alive{}));
        for (Connection* c : {&room.maker, &room.guest, &room.watcher}) {
            if (t - c->lastSent >= 1) {
                c->send(alive);
                c->lastSent = t;
            }
        }
    }
    void makerHeard(Room& room, std::string_view bytes) {
        const auto message = read(bytes);
        if (const auto* seat = as<online::Seated>(message)) {
            room.code = seat->code;
            room.guest.open(port_, room.code);
            room.watcher.open(port_, room.code);
            seated(room);
        } else if (const auto* key = as<net::Key>(message)) {
            room.keysToRead.push_back(key->key);
        }
    }
    void guestHeard(Room& room, std::string_view bytes) {
        const auto message = read(bytes);
        if (as<online::Seated>(message)) return seated(room);
        if (const auto* polls = as<net::Polls>(message)) {
            ++pollsHeard;
            for (const auto& [from, at] : room.sent) {
                if (from == polls->from && at > 0) {
                    delivered.add(now() - at);
                    break;
                }
            }
        }
    }
    void tick() {
        timer_.expires_after(std::chrono::milliseconds(2));
        timer_.async_wait([this](beast::error_code error) {
            if (error || phase == Phase::Stopping) return;
            const double t = now();
            for (auto& room : rooms_) {
                if (room->seats < 3) continue;
                if (phase == Phase::SettingUp) {
                    wait(*room, t);
                } else {
                    if (!room->playing) begin(*room, t);
                    play(*room, t);
                }
            }
            tick();
        });
    }
    void play(Room& room, double t) {
        std::uniform_real_distribution<double> half(0.5, 1.0);
        if (t >= room.nextGuestKey) {
            room.guest.send(net::encode(net::Key{room.guestKeys++, "4"}));
            room.guest.lastSent = t;
            room.nextGuestKey = t + half(random_);
        }
        if (t >= room.nextPoll) {
            net::Polls polls{room.polls, {}};
            std::uint64_t left = kGamePollsPerMessage;
            if (t >= room.nextMakerKey) {
                room.keysToRead.push_back("a");
                room.nextMakerKey = t + half(random_);
            }
            for (const std::string& key : room.keysToRead) {
                polls.polls.push_back({0, key});
                left -= std::min<std::uint64_t>(left, 1);
            }
            room.keysToRead.clear();
            if (left > 0) polls.polls.push_back({left, ""});
            room.polls += net::pollsIn(polls);
            room.sent[room.sentAt++ % room.sent.size()] = {polls.from, t};
            room.maker.send(net::encode(polls));
            ++pollsSent;
            room.nextPoll += 1 / kPollsPerSecond;
            if (room.nextPoll < t) room.nextPoll = t + 1 / kPollsPerSecond;  // fell behind: no burst
        }
        if (t >= room.nextCheck) {
            room.maker.send(net::encode(net::Check{room.polls, 12345}));
            room.nextCheck = t + kCheckSeconds;
        }
        static const std::string alive = online::encode(online::RoomMessage(online::Alive{}));
        if (t >= room.nextWatcherAlive) {
            room.watcher.send(alive);
            room.nextWatcherAlive = t + 1;
        }
        if (t - room.guest.lastSent >= 1) {
            room.guest.send(alive);
            room.guest.lastSent = t;
        }
    }

    // One thread runs each io_context, which is why rooms and connections need no locks. It is
    // declared before the timer and the rooms so that it is destroyed after them.
    asio::io_context io_{1};
    asio::steady_timer timer_{io_};
    std::uint16_t port_;
    std::mt19937 random_;
    // Held by pointer, because the callbacks keep references to the Room and to its connections,
    // which must not move.
    std::vector<std::unique_ptr<Room>> rooms_;
    std::size_t next_ = 0;
};

// The relay, its stdout read line by line.
struct Relay {
    pid_t pid = -1;
    FILE* output = nullptr;
    // Stays 0 unless the relay has announced its port, which is how measure() knows that it did
    // not start.
    std::uint16_t port = 0;

    Relay(const std::string& program, int rooms, int threads) {
        const std::string connections = std::to_string(3 * rooms + 64);
        std::vector<std::string> words = {program,     "--bind",        "127.0.0.1",   "--port",
                                          "0",         "--latency",     "--quiet",     "--rooms",
                                          std::to_string(rooms + 16), "--connections", connections, "--per-address",
                                          connections,
                                          // Every room is made from this one address.
                                          "--rooms-per-address", std::to_string(rooms + 16), "--stream-memory-per-address",
                                          "512"};
        if (threads > 0) {
            words.push_back("--threads");
            words.push_back(std::to_string(threads));
        }
        const bench::StartedRelay started = bench::startRelay(std::move(words));
        pid = started.pid;
        output = started.output;
        port = bench::portListenedOn(line());
    }
    ~Relay() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (output) fclose(output);
    }
    std::string line() {
        char text[512];
        if (!output || !fgets(text, sizeof text, output)) return {};
        std::string l = text;
        if (!l.empty() && l.back() == '\n') l.pop_back();
        return l;
    }
    // The latency so far, and a fresh start.
    std::string latency() {
        kill(pid, SIGUSR1);
        return line();
    }
    double cpuSeconds() const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) utime = std::stoull(field);
            if (i == 15) stime = std::stoull(field);
        }
        return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    // VmRSS or VmHWM, in kB.
    long memory(const char* what) const {
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string name;
        long kb = 0;
        while (in >> name) {
            if (name == std::string(what) + ":") {
                in >> kb;
                return kb;
            }
            std::getline(in, name);
        }
        return 0;
    }
};

// What one small send over loopback TCP costs this machine's kernel, the floor of a
// forward: 24 bytes a millisecond to a reader asleep in read() between them, as a client
// waits for the relay. The sender's system time per send.
double kernelMicrosPerSend() {
    asio::io_context io;
    tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    tcp::socket reader(io), writer(io);
    // The connect can finish before accept is called, on this same thread, because the kernel
    // completes it for a socket that is already listening.
    reader.connect(acceptor.local_endpoint());
    acceptor.accept(writer);
    writer.set_option(tcp::no_delay(true));
    std::thread reading([&] {
        char sink[4096];
        beast::error_code error;
        while (!error) reader.read_some(asio::buffer(sink), error);
    });
    const std::string message(24, 'x');
    auto systemSeconds = [] {
        rusage usage{};
        // RUSAGE_THREAD counts the calling thread alone, which keeps the reader's kernel time out
        // of the figure.
        getrusage(RUSAGE_THREAD, &usage);
        return static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    };
    constexpr int kSends = 2000;
    const double before = systemSeconds();
    for (int i = 0; i < kSends; ++i) {
        asio::write(writer, asio::buffer(message));
        // Spins and does not sleep, since the kernel time of going to sleep would be charged to
        // the sender. 0.01 s of system time over 2,000 sends comes out as 5 µs each.
        const double until = now() + 0.001;
        while (now() < until) {
        }
    }
    const double micros = (systemSeconds() - before) / kSends * 1e6;
    // The reader's read_some then ends with an error, which lets its loop finish and the join
    // return.
    writer.close();
    reading.join();
    return micros;
}

// This process's CPU time so far: the clients'.
double ownCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The whole machine's busy and total jiffies so far (/proc/stat), whoever used them.
std::pair<double, double> machineJiffies() {
    std::ifstream in("/proc/stat");
    std::string cpu;
    in >> cpu;
    double busy = 0, total = 0;
    for (int i = 0; i < 8; ++i) {
        double value = 0;
        in >> value;
        total += value;
        if (i != 3 && i != 4) busy += value;  // not idle, not iowait
    }
    return {busy, total};
}

// The whole number right after the first `before` in the line, or -1 if that text is absent, as it
// is in the empty line of a relay that has gone.
long field(const std::string& line, const std::string& before) {
    const std::size_t at = line.find(before);
    return at == std::string::npos ? -1 : std::stol(line.substr(at + before.size()));
}

int measure(const std::string& program, int rooms, double seconds, int relayThreads, int threads, bool spin,
            double floorMicros) {
    phase = Phase::SettingUp;
    seatedRooms = 0;
    failures = 0;
    Relay relay(program, rooms, relayThreads);
    if (relay.port == 0) {
        std::fprintf(stderr, "relay load: the relay did not start\n");
        return 1;
    }
    const long rssBefore = relay.memory("VmRSS");
    std::vector<std::unique_ptr<Players>> players;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t) {
        players.push_back(std::make_unique<Players>(rooms / threads + (t < rooms % threads ? 1 : 0), relay.port, 1234 + t));
    }
    for (auto& p : players) running.emplace_back([&p, spin] { p->run(spin); });
    const double setUpStart = now();
    while (seatedRooms < rooms && failures == 0 && now() - setUpStart < 120) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double setUp = now() - setUpStart;
    if (seatedRooms < rooms) std::fprintf(stderr, "relay load: only %d of %d rooms seated\n", seatedRooms.load(), rooms);
    // Every room is there, saying only that it is alive: they all begin to play.
    phase = Phase::Playing;

    std::this_thread::sleep_for(std::chrono::seconds(3));  // every room in its rhythm
    relay.latency();
    const long heardBefore = pollsHeard;
    const double cpuBefore = relay.cpuSeconds();
    const double clientsBefore = ownCpuSeconds();
    const auto machineBefore = machineJiffies();
    const double start = now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = relay.cpuSeconds() - cpuBefore;
    const double clients = ownCpuSeconds() - clientsBefore;
    const auto machineAfter = machineJiffies();
    const double wall = now() - start;
    const double machineBusy =
        (machineAfter.first - machineBefore.first) / std::max(1.0, machineAfter.second - machineBefore.second);
    const std::string latency = relay.latency();
    const long heard = pollsHeard - heardBefore;
    const long rss = relay.memory("VmRSS");
    const long hwm = relay.memory("VmHWM");

    phase = Phase::Stopping;
    for (auto& p : players) p->stop();
    for (auto& t : running) t.join();
    // The clients' own view: several threads' histograms, read after they stopped.
    std::vector<double> p50s, p99s;
    for (auto& p : players) {
        p50s.push_back(p->delivered.quantile(0.5));
        p99s.push_back(p->delivered.quantile(0.99));
    }
    const long forwards = field(latency, ": ");
    const double perForward = forwards > 0 ? 1e6 * cpu / static_cast<double>(forwards) : 0;
    const std::string loops = relayThreads > 0 ? std::to_string(relayThreads) : "one a core";
    std::printf("| %s | %d | %d | %.1f %% | %.1f µs (%.2f× the floor) | %.1f / %.1f MB | %.1f kB | %.0f | %ld / %ld / %ld µs "
                "| %.0f / %.0f µs | %.0f %% | %.0f %% | %.1f s |\n",
                loops.c_str(), rooms, 3 * rooms, 100 * cpu / wall, perForward, perForward / floorMicros,
                static_cast<double>(rss) / 1024, static_cast<double>(hwm) / 1024,
                static_cast<double>(rss - rssBefore) / rooms, static_cast<double>(forwards) / wall,
                field(latency, "p50 "), field(latency, "p99 "), field(latency, "max "),
                1e6 * *std::max_element(p50s.begin(), p50s.end()), 1e6 * *std::max_element(p99s.begin(), p99s.end()),
                100 * clients / wall, 100 * machineBusy, setUp);
    std::fflush(stdout);
    if (heard < static_cast<long>(0.9 * kPollsPerSecond * rooms * wall)) {
        std::fprintf(stderr, "relay load: the guests heard %ld polls, fewer than the makers' pace: the clients fell behind\n", heard);
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes = {100, 1000, 5000};
    double seconds = 20;
    int threads = 4;
    int relayThreads = 0;
    bool spin = false;
    std::string program = TARVEN_RELAY_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--spin") {
            spin = true;
        } else if (option == "--rooms" && value) {
            sizes.clear();
            std::stringstream list(value);
            for (std::string n; std::getline(list, n, ',');) sizes.push_back(std::stoi(n));
            ++i;
        } else if (option == "--seconds" && value) {
            seconds = std::stod(value);
            ++i;
        } else if (option == "--client-threads" && value) {
            threads = std::stoi(value);
            ++i;
        } else if (option == "--threads" && value) {
            relayThreads = std::stoi(value);
            ++i;
        } else if (option == "--relay" && value) {
            program = value;
            ++i;
        } else {
            std::fprintf(stderr, "usage: tarven_relay_load [--rooms 100,1000,5000] [--seconds 20] [--threads N] "
                                 "[--client-threads 4] [--spin] [--relay PATH]\n");
            return 2;
        }
    }
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("%.0f s measured per size, clients in %d threads%s\n", seconds, threads,
                spin ? " that never sleep" : "");
    const double floorMicros = kernelMicrosPerSend();
    std::printf("one 24-byte send over loopback TCP to a sleeping reader: %.1f µs of kernel time\n\n", floorMicros);
    std::printf("| relay threads | rooms | connections | relay CPU (one core) | relay CPU a forward | VmRSS / VmHWM | RSS a room "
                "| forwards a second | arrival to forward written p50 / p99 / max | maker to guest p50 / p99 "
                "| clients' CPU (one core) | machine busy | set up in |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    int status = 0;
    for (const int rooms : sizes) status |= measure(program, rooms, seconds, relayThreads, threads, spin, floorMicros);
    return status;
}
