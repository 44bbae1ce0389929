#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarven::websocket::fixture {

// A certificate authority of the test's own, and a server's certificate from it.
struct Certificates {
    std::string authorityPem;  // for the client's trusted file
    std::string serverPem;     // names the host "localhost" only
    std::string serverKeyPem;
};
Certificates makeCertificates();

// What the test server does with each connection.
enum class Behaviour {
    Echo,             // every message back as it came
    CloseWithReason,  // at the first message: a close with a reason in words
    Drop,             // at the first message: the connection cut, no goodbye
    NotWebSocket,     // answers HTTP 404 to any request
};

// A WebSocket server on 127.0.0.1 at a port of its own, on a thread of its own; with
// certificates, over TLS.
class TestServer {
public:
    explicit TestServer(Behaviour behaviour, const Certificates* tls = nullptr);
    ~TestServer();
    std::uint16_t port() const;

    // What it read, and the close code of the client's goodbye, if one came.
    struct Heard {
        std::vector<std::string> messages;
        std::optional<int> closeCode;
        std::string target;  // the path the client asked for
    };
    Heard heard() const;

    static inline const std::string kCloseReason = "that is not yours to send";

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A port on 127.0.0.1 that nobody listens on (it was free a moment ago).
std::uint16_t unusedPort();

}  // namespace tarven::websocket::fixture
