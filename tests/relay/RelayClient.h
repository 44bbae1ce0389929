#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stream/RoomMessages.h"

namespace tarven::relay::test {

// The relay's client as the tests need it, over real sockets with Boost.Beast: one
// WebSocket, what arrives read on as it comes and kept until asked for. Nothing blocks
// longer than it is told.
class RelayClient {
public:
    // Connects to 127.0.0.1:port (from `source`, another loopback address, if given) and
    // opens the WebSocket at `path`, its request with `headers` besides. None, with
    // `error` saying why, when it cannot.
    static std::unique_ptr<RelayClient> open(std::uint16_t port, std::string& error, const std::string& source = {},
                                             const std::string& path = "/play",
                                             const std::vector<std::pair<std::string, std::string>>& headers = {});
    ~RelayClient();
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    void send(const online::WireMessage& message) { sendBytes(online::encode(message)); }
    void sendBytes(const std::string& bytes, bool binary = true);
    // Bytes on the socket itself, in no frame.
    void sendRaw(const std::string& bytes);
    // A WebSocket ping, which the relay's WebSocket answers itself.
    void ping();

    // The next message within `seconds`, or none.
    std::optional<std::string> receiveBytes(double seconds);
    // The same, read; a message that does not decode fails the test.
    std::optional<online::WireMessage> receive(double seconds);
    // Waits for the next message that is not an Alive.
    std::optional<online::WireMessage> receiveNotAlive(double seconds);

    // The relay closed the connection within `seconds` (what came before is still kept).
    bool closedWithin(double seconds);
    bool closed() const;
    // Both ends said goodbye with close frames.
    bool closedCleanly() const;
    int closeCode() const;
    std::string closeReason() const;
    // Says goodbye itself and waits (briefly) for the relay's answer.
    void close();

private:
    struct Impl;
    explicit RelayClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A TCP connection that sends `bytes` (perhaps none) and speaks no more: true if the relay
// closed it within `seconds`.
bool plainConnectionClosed(std::uint16_t port, const std::string& bytes, double seconds,
                           const std::string& source = {});

struct HttpAnswer {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};
// One HTTP/1.1 request to 127.0.0.1:port; none when no answer came.
std::optional<HttpAnswer> httpRequest(std::uint16_t port, const std::string& target,
                                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                                      const std::string& method = "GET");

}  // namespace tarven::relay::test
