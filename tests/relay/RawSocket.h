#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace tarven::relay::test {

// A plain TCP connection to 127.0.0.1:port from a loopback address of its own, for what
// no well-behaved client sends: WebSocket frames made by hand, pipelined requests, half a
// request. It blocks no longer than it is told.
class RawSocket {
public:
    // None when it cannot connect.
    static std::unique_ptr<RawSocket> open(std::uint16_t port, const std::string& source = "127.0.0.1");
    ~RawSocket();
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    // False once the relay no longer takes bytes.
    bool send(const std::string& bytes);
    // What came within `seconds`, or until `until` is in it (empty: any), or the end.
    std::string receive(double seconds, const std::string& until = {});
    // The relay closed it (read to its end or reset) within `seconds`.
    bool closedWithin(double seconds);
    // The bytes read from it so far.
    std::size_t received() const { return received_; }
    // Stops reading: what the relay sends piles up in the kernel.
    void shrinkReceiveBuffer();
    int fd() const { return fd_; }

    // The upgrade to the rooms' WebSocket, as a browser's.
    static std::string upgradeRequest(const std::string& path = "/play");
    // One client frame, masked as a client's must be.
    static std::string frame(std::uint8_t opcode, const std::string& payload, bool fin = true);
    static std::string binary(const std::string& payload) { return frame(2, payload); }
    static std::string closeFrame(std::uint16_t code = 1000);

private:
    explicit RawSocket(int fd) : fd_(fd) {}
    int fd_ = -1;
    bool ended_ = false;
    std::size_t received_ = 0;
};

}  // namespace tarven::relay::test
