/*
 * Passes UDP datagrams between two ends on one machine while losing, delaying and reordering them.
 * The constructor opens one socket for both ends and starts a thread; that thread alone receives,
 * decides and sends, and keeps what is on its way in a queue sorted by the moment it is due. The
 * guest talks to port() instead of the host's own port. cut(), quiet() and quietHost() only set
 * atomics that the thread looks at when the next datagram comes, so what is already queued still
 * goes out.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <thread>

namespace tarven::net::test {

// A UDP relay on 127.0.0.1 between a guest and a host that holds every datagram for a
// while (between the least and the most delay, so that some overtake others) and drops a
// share of them either way, or, once cut or while quiet, all of them: the network at its
// worst.
class LossyRelay {
public:
    LossyRelay(std::uint16_t hostPort, double dropShare, int mostDelayMs, int leastDelayMs = 0, std::uint32_t seed = 1)
        : drop_(dropShare), leastDelayMs_(leastDelayMs), mostDelayMs_(mostDelayMs), random_(seed) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&self), sizeof self);
        // Port 0 left the choice of a free port to the system; the one it gave is read back here.
        socklen_t size = sizeof self;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&self), &size);
        port_ = ntohs(self.sin_port);
        host_.sin_family = AF_INET;
        host_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        host_.sin_port = htons(hostPort);
        // Last, because the thread uses the socket and the host's address at once.
        thread_ = std::thread([this] { run(); });
    }
    ~LossyRelay() {
        // The thread has to be over before the socket is closed, and it looks at `stop_` about
        // once a millisecond, the longest its poll waits.
        stop_ = true;
        thread_.join();
        ::close(socket_);
    }
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    std::uint16_t port() const { return port_; }
    void cut() { cut_ = true; }
    // Nothing from the host reaches the guest for this long from now; the guest's still go.
    void quietHost(std::chrono::milliseconds length) {
        quietUntil_ = (Clock::now() + length).time_since_epoch().count();
    }
    // Nothing gets through either way for this long from now.
    void quiet(std::chrono::milliseconds length) {
        quietBothUntil_ = (Clock::now() + length).time_since_epoch().count();
    }
    std::uint64_t dropped() const { return dropped_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Datagram {
        std::string bytes;
        sockaddr_in to;
    };

    void run() {
        char buffer[65536];
        while (!stop_) {
            pollfd fd{socket_, POLLIN, 0};
            ::poll(&fd, 1, 1);
            sockaddr_in from{};
            socklen_t size = sizeof from;
            // Received only when poll reported something, or the thread would block here while
            // queued datagrams fall due.
            const ssize_t got = (fd.revents & POLLIN) ? ::recvfrom(socket_, buffer, sizeof buffer, 0,
                                                                    reinterpret_cast<sockaddr*>(&from), &size)
                                                      : -1;
            if (got >= 0) {
                // The port is enough to tell the two apart on one machine. The guest's address is
                // learnt from what it sends, so the guest has to speak first.
                const bool fromHost = from.sin_port == host_.sin_port;
                if (!fromHost) guest_ = from;
                const auto now = Clock::now().time_since_epoch().count();
                const bool quiet = (fromHost && now < quietUntil_) || now < quietBothUntil_;
                if (cut_ || quiet || std::uniform_real_distribution<double>(0, 1)(random_) < drop_) {
                    ++dropped_;
                } else {
                    const auto delay = std::chrono::milliseconds(
                        std::uniform_int_distribution<int>(leastDelayMs_, mostDelayMs_)(random_));
                    // Sorted by when it is due, with room for equal times. With delays up to 50
                    // ms, one that came at 0 and waits 40 goes out after one that came at 10 and
                    // waits 5.
                    queue_.emplace(Clock::now() + delay, Datagram{std::string(buffer, static_cast<std::size_t>(got)),
                                                                  fromHost ? guest_ : host_});
                }
            }
            while (!queue_.empty() && queue_.begin()->first <= Clock::now()) {
                const Datagram& d = queue_.begin()->second;
                ::sendto(socket_, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to),
                         sizeof d.to);
                queue_.erase(queue_.begin());
            }
        }
    }

    double drop_;
    int leastDelayMs_;
    int mostDelayMs_;
    std::mt19937 random_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    sockaddr_in host_{};
    sockaddr_in guest_{};
    std::multimap<Clock::time_point, Datagram> queue_;
    // Atomic, as these are written by one thread and read by another; the queue and the random
    // numbers need no lock, since only the relay's thread touches them once it runs.
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::atomic<Clock::rep> quietUntil_{0};
    std::atomic<Clock::rep> quietBothUntil_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::thread thread_;
};

}  // namespace tarven::net::test
