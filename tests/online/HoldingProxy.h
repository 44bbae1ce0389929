/*
 * Relays bytes between clients and a target port on one background thread, which polls the
 * listener and both sockets of each pair and copies what arrives on one side to the other. A hold
 * set from another thread makes that loop sleep without accepting or reading, and the first pass
 * after it closes the pairs of before. The loop owns the pairs while it runs; what other threads
 * change is the hold's deadline, under the mutex, and the atomic stop flag.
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
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tarven::test {

// A TCP link on 127.0.0.1 to a port there that can go dead for a while, as Wi-Fi does:
// nothing passes either way and no new connection gets through, and when it comes back the
// connections of before are gone.
class HoldingProxy {
public:
    explicit HoldingProxy(std::uint16_t target) : target_(target) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 16);
        socklen_t size = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        // Binding to port 0 lets the system choose, so the real port is known only after
        // getsockname.
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~HoldingProxy() {
        stop_ = true;
        // The loop uses the sockets until it ends, so the join comes before any close.
        thread_.join();
        for (const auto& [a, b] : pairs_) {
            ::close(a);
            ::close(b);
        }
        ::close(listener_);
    }
    HoldingProxy(const HoldingProxy&) = delete;
    HoldingProxy& operator=(const HoldingProxy&) = delete;

    std::uint16_t port() const { return port_; }
    void hold(std::chrono::milliseconds length) {
        const std::lock_guard lock(mutex_);
        // A later call replaces the deadline, even with an earlier one.
        holdUntil_ = std::chrono::steady_clock::now() + length;
    }

private:
    static sockaddr_in loopback(std::uint16_t port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    bool holding() {
        const std::lock_guard lock(mutex_);
        return std::chrono::steady_clock::now() < holdUntil_;
    }
    void run() {
        bool held = false;
        while (!stop_) {
            if (holding()) {
                // A client that connects meanwhile waits in the listen backlog until the loop
                // accepts again.
                held = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (held) {  // back: what was open is gone
                held = false;
                for (const auto& [a, b] : pairs_) {
                    ::close(a);
                    ::close(b);
                }
                pairs_.clear();
            }
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& [a, b] : pairs_) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
            // Counted before accept() can add a pair, because a new pair has no entry in fds. Pair
            // i sits at 1 + 2i and 2 + 2i, after the listener: pair 1 is at 3 and 4.
            const std::size_t polled = pairs_.size();
            if (fds[0].revents & POLLIN) accept();
            for (std::size_t i = 0; i < polled; ++i) {
                auto& [a, b] = pairs_[i];
                const bool open = pass(fds[1 + 2 * i].revents, a, b) && pass(fds[2 + 2 * i].revents, b, a);
                if (!open) {
                    ::close(a);
                    ::close(b);
                    // Only marked here: erasing inside the loop would shift the later pairs away
                    // from their fds entries.
                    a = b = -1;
                }
            }
            std::erase_if(pairs_, [](const auto& pair) { return pair.first < 0; });
        }
    }
    void accept() {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(target_);
        if (::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(upstream);
            return;
        }
        pairs_.emplace_back(client, upstream);
    }
    // What arrived at `from` goes on to `to`; false once either end is closed.
    static bool pass(short events, int from, int to) {
        // A hang-up or an error is read as well, so that it shows as n <= 0 and ends the pair.
        if (!(events & (POLLIN | POLLHUP | POLLERR))) return true;
        char bytes[16384];
        const ssize_t n = ::read(from, bytes, sizeof bytes);
        if (n <= 0) return false;
        for (ssize_t sent = 0; sent < n;) {
            // Never waits on a reader: this thread serves every connection.
            const ssize_t m = ::send(to, bytes + sent, static_cast<std::size_t>(n - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
            // A full send buffer also ends the connection, as the bytes already read would
            // otherwise be lost from the middle of the stream.
            if (m <= 0) return false;
            sent += m;
        }
        return true;
    }

    std::uint16_t target_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::vector<std::pair<int, int>> pairs_;
    std::mutex mutex_;
    std::chrono::steady_clock::time_point holdUntil_{};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tarven::test
