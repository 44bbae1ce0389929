/*
 * A blocking TCP socket whose waits are bounded by poll, and builders for the bytes of a WebSocket
 * client. open() hands out a connected socket; send() and receive() then work on its descriptor
 * until the peer's end or an error sets ended_, after which receive() returns at once with
 * nothing. receive() also adds to received_, and closedWithin() is built on it, so waiting for the
 * close consumes what arrives meanwhile.
 */
#include "RawSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace tarven::relay::test {

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without end.
int millisecondsLeft(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::unique_ptr<RawSocket> RawSocket::open(std::uint16_t port, const std::string& source) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding before connecting sets the source address the relay sees; the source port is left at
    // 0 for the kernel to choose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<RawSocket>(new RawSocket(fd));
}

RawSocket::~RawSocket() {
    if (fd_ >= 0) close(fd_);
}

bool RawSocket::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE that would end the test program.
        const ssize_t wrote = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (wrote > 0) {
            sent += static_cast<std::size_t>(wrote);
            continue;
        }
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd_, POLLOUT, 0};
            // Two seconds for each wait, not for the whole send: a peer that keeps taking a little
            // keeps it going.
            if (poll(&wait, 1, 2000) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

std::string RawSocket::receive(double seconds, const std::string& until) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::string got;
    while (!ended_) {
        if (!until.empty() && got.find(until) != std::string::npos) break;
        pollfd wait{fd_, POLLIN, 0};
        const int left = millisecondsLeft(end);
        if (poll(&wait, 1, left) <= 0) break;
        char bytes[65536];
        const ssize_t read = recv(fd_, bytes, sizeof bytes, 0);
        // 0 is an orderly end and a negative value an error such as a reset; both count as closed.
        if (read <= 0) {
            ended_ = true;
            break;
        }
        got.append(bytes, static_cast<std::size_t>(read));
        received_ += static_cast<std::size_t>(read);
        // The time was already up before this poll, so a call with 0 seconds takes at most one
        // read of what is there.
        if (left == 0) break;
    }
    return got;
}

// With 0 seconds nothing is read: the answer is only whether an earlier receive() saw the end.
bool RawSocket::closedWithin(double seconds) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!ended_ && Clock::now() < end) receive(std::chrono::duration<double>(end - Clock::now()).count());
    return ended_;
}

void RawSocket::shrinkReceiveBuffer() {
    // The kernel raises so small a value to its own minimum.
    const int smallest = 1;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
}

std::string RawSocket::upgradeRequest(const std::string& path) {
    return "GET " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

std::string RawSocket::frame(std::uint8_t opcode, const std::string& payload, bool fin) {
    std::string out;
    out += static_cast<char>((fin ? 0x80 : 0) | opcode);
    const std::size_t size = payload.size();
    // The high bit marks a masked payload. Up to 125 bytes the length sits in this byte; 300 bytes
    // become 0xFE, 0x01, 0x2C, and from 65536 on eight bytes follow, highest first.
    if (size < 126) {
        out += static_cast<char>(0x80 | size);
    } else if (size < 65536) {
        out += static_cast<char>(0x80 | 126);
        out += static_cast<char>(size >> 8);
        out += static_cast<char>(size & 0xff);
    } else {
        out += static_cast<char>(0x80 | 127);
        for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((size >> shift) & 0xff);
    }
    const char mask[4] = {0x12, 0x34, 0x56, 0x78};
    out.append(mask, 4);
    for (std::size_t i = 0; i < size; ++i) out += static_cast<char>(payload[i] ^ mask[i % 4]);
    return out;
}

std::string RawSocket::closeFrame(std::uint16_t code) {
    // A close frame's payload starts with the code, high byte first: 1000 is 0x03 0xE8.
    return frame(8, std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)});
}

}  // namespace tarven::relay::test
