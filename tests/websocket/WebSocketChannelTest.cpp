/*
 * Tests the WebSocket channel against a real server on the loopback address. Each test opens a
 * channel, queues messages and drives it through service(), mostly by way of serviceUntil() and
 * receiveAll(), then looks at its state, its reason for closing and whether it was refused. Where
 * the other end matters, the server's heard() tells what arrived there. The waiting loops have
 * time limits, so a condition that never comes true ends in a failed expectation and not in an
 * endless loop.
 */
#include "websocket/WebSocketChannel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "TempFolder.h"
#include "TestServer.h"

namespace tarven::websocket {
namespace {

using online::Channel;
using fixture::Behaviour;
using fixture::TestServer;
using test::TempFolder;
using Clock = std::chrono::steady_clock;

// Services the channel until `done`, for ten seconds at most.
bool serviceUntil(Channel& channel, const std::function<bool()>& done) {
    // A steady clock, so a change of the system's time neither shortens nor stretches the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!done() && Clock::now() < deadline) channel.service(20);
    // Asked once more, so a condition met in the very last pass still counts.
    return done();
}

// Waits for `count` messages but returns whatever came, which may be fewer after a close or a
// timeout, or more if several were waiting. Callers compare the whole list, so either difference
// shows.
std::vector<std::string> receiveAll(Channel& channel, std::size_t count) {
    std::vector<std::string> got;
    serviceUntil(channel, [&] {
        while (std::optional<std::string> message = channel.receive()) got.push_back(std::move(*message));
        // The queue is emptied before this check, so messages that came in ahead of a close are
        // kept. Looking for Closed spares a failed connection the full ten seconds.
        return got.size() >= count || channel.state() == Channel::State::Closed;
    });
    return got;
}

std::string url(std::uint16_t port, const char* host = "127.0.0.1", const char* scheme = "ws") {
    return std::string(scheme) + "://" + host + ":" + std::to_string(port) + "/play";
}

// Sent while it connects, they go once it is open, in order and whole, whatever their size.
TEST(WebSocketChannel, MessagesQueuedWhileConnectingArriveInOrderAndComeBack) {
    TestServer server(Behaviour::Echo);
    const std::unique_ptr<Channel> channel = openWebSocket(url(server.port()));
    // service() has not been called yet, so the messages below are sent before the connection is
    // open.
    EXPECT_EQ(channel->state(), Channel::State::Connecting);
    // The awkward sizes and bytes: a message of no length, one of 300,000 bytes, and one that
    // begins with a zero byte, whose explicit length of 3 keeps it from ending there.
    const std::vector<std::string> sent = {"first", std::string(), std::string(300'000, '\x7f'), std::string("\0\1\2", 3)};
    for (const std::string& message : sent) channel->send(message);
    EXPECT_EQ(receiveAll(*channel, sent.size()), sent);
    EXPECT_EQ(channel->state(), Channel::State::Open);
    EXPECT_EQ(server.heard().target, "/play");
    // The server answers each message once, so nothing may be left after the four.
    EXPECT_FALSE(channel->receive());
}

// What was sent before close() goes out first; then the close is the clean one.
TEST(WebSocketChannel, CloseSendsWhatWaitsThenSaysGoodbye) {
    TestServer server(Behaviour::Echo);
    const std::unique_ptr<Channel> channel = openWebSocket(url(server.port()));
    // An assertion that ends the test, as the rest of it is about closing an open channel.
    ASSERT_TRUE(serviceUntil(*channel, [&] { return channel->state() == Channel::State::Open; }));
    channel->send("one");
    channel->send(std::string(100'000, 'k'));
    channel->close();
    // Checked straight after close(), with no servicing in between: the channel counts as closed
    // as soon as the call returns.
    EXPECT_EQ(channel->state(), Channel::State::Closed);
    // An end this side asked for leaves no reason and is no refusal.
    EXPECT_EQ(channel->closedWhy(), "");
    EXPECT_FALSE(channel->refused());
    channel->send("lost");  // once closed, nothing goes
    channel->service(0);
    // The server notes the goodbye on its own thread, perhaps a little later, so its record is
    // polled for up to five seconds.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
    while (!server.heard().closeCode && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const TestServer::Heard heard = server.heard();
    // Exactly two messages: both sent before close() arrived whole, and "lost" did not.
    EXPECT_EQ(heard.messages, (std::vector<std::string>{"one", std::string(100'000, 'k')}));
    // 1000 is the WebSocket code for a normal closure.
    EXPECT_EQ(heard.closeCode, 1000);
}

// Each way a connection ends before or after it opened, in words; only nobody listening
// is a refusal.
TEST(WebSocketChannel, EachEndSaysWhyAndOnlyNobodyListeningIsRefused) {
    struct Case {
        const char* name;
        std::optional<Behaviour> server;  // none: nobody listens on the port
        std::string url;                  // with PORT for the server's
        std::string why;
        bool refused;
    };
    // Names under .invalid are reserved never to exist, so that row ends at the lookup and its
    // port does not matter. The last two rows do open first, and end when the server has read a
    // message.
    const Case cases[] = {
        {"nobody listening", std::nullopt, "ws://127.0.0.1:PORT/play", "connection refused", true},
        {"not a WebSocket address", std::nullopt, "http://127.0.0.1:PORT/play",
         "'http://127.0.0.1:PORT/play' is not a ws:// or wss:// address", false},
        {"no such host", std::nullopt, "ws://no-such-host.invalid:7437/play", "no host named no-such-host.invalid",
         false},
        {"a web server without a WebSocket", Behaviour::NotWebSocket, "ws://127.0.0.1:PORT/play",
         "no WebSocket at /play (HTTP 404)", false},
        {"closed with a reason", Behaviour::CloseWithReason, "ws://127.0.0.1:PORT/play", TestServer::kCloseReason,
         false},
        {"cut without a goodbye", Behaviour::Drop, "ws://127.0.0.1:PORT/play", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row and gone at the end of it. A row without a server gets a port
        // that was free a moment before.
        std::optional<TestServer> server;
        if (c.server) server.emplace(*c.server);
        const std::string port = std::to_string(server ? server->port() : fixture::unusedPort());
        const auto withPort = [&port](std::string text) {
            if (const std::size_t at = text.find("PORT"); at != std::string::npos) text.replace(at, 4, port);
            return text;
        };
        const std::unique_ptr<Channel> channel = openWebSocket(withPort(c.url));
        // CloseWithReason and Drop act at the first message, so without this one those rows would
        // stay open until the time ran out.
        channel->send("hello");
        EXPECT_TRUE(serviceUntil(*channel, [&] { return channel->state() == Channel::State::Closed; }));
        if (c.why.empty()) {
            EXPECT_NE(channel->closedWhy(), "");  // the system's words for a broken connection
        } else {
            // The reason goes through withPort too, because the one for a wrong address quotes
            // that address, port included.
            EXPECT_EQ(channel->closedWhy(), withPort(c.why));
        }
        EXPECT_EQ(channel->refused(), c.refused);
        EXPECT_FALSE(channel->receive());
    }
}

// wss://: the server's certificate must come from an authority the system trusts (here
// the test's own, named by SSL_CERT_FILE as OpenSSL reads it) and name the host asked for.
TEST(WebSocketChannel, SecureOnlyToATrustedCertificateForTheHostNamed) {
    const fixture::Certificates certificates = fixture::makeCertificates();
    // A second authority with the same name but another key. The server's certificate does not
    // come from it, so trusting it must not help.
    const fixture::Certificates stranger = fixture::makeCertificates();
    TempFolder folder;
    const std::filesystem::path trusted = folder.path() / "trusted.pem";
    // The unnamed stream is closed at the end of the statement, so the file is complete before a
    // client reads it.
    std::ofstream(trusted) << certificates.authorityPem;
    const std::filesystem::path other = folder.path() / "other.pem";
    std::ofstream(other) << stranger.authorityPem;
    TestServer server(Behaviour::Echo, &certificates);

    struct Case {
        const char* host;
        const std::filesystem::path* authorities;
        std::string why;  // empty: it opens
    };
    // One server serves all three rows. The second reaches it by address while the certificate
    // names localhost; the third uses the right name but trusts the other authority.
    const Case cases[] = {
        {"localhost", &trusted, ""},
        {"127.0.0.1", &trusted, "the server's certificate is not for 127.0.0.1"},
        {"localhost", &other, "the server's certificate is not trusted (unable to get local issuer certificate)"},
    };
    // The variables are set afresh before each channel is opened, so each row has its own trusted
    // file. SSL_CERT_DIR points at the temporary folder, where OpenSSL would look for names made
    // from hashes and finds none, which keeps the system's own authorities out.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + " with " + c.authorities->filename().string());
        ::setenv("SSL_CERT_FILE", c.authorities->c_str(), 1);
        ::setenv("SSL_CERT_DIR", folder.path().c_str(), 1);
        const std::unique_ptr<Channel> channel = openWebSocket(url(server.port(), c.host, "wss"));
        channel->send("over TLS");
        // In the failing rows this returns as soon as the channel closes, with nothing received.
        const std::vector<std::string> got = receiveAll(*channel, 1);
        if (c.why.empty()) {
            EXPECT_EQ(got, std::vector<std::string>{"over TLS"});
            EXPECT_EQ(channel->state(), Channel::State::Open);
        } else {
            EXPECT_TRUE(got.empty());
            EXPECT_EQ(channel->state(), Channel::State::Closed);
            EXPECT_EQ(channel->closedWhy(), c.why);
            // A server did answer here, so a rejected certificate must not be reported as nobody
            // listening.
            EXPECT_FALSE(channel->refused());
        }
    }
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
}

// Both channels are open to one server at the same time. Each must get back its own message and no
// other, which a shared connection would not give.
TEST(WebSocketChannel, TheOpenerOpensOneNewConnectionEachCall) {
    TestServer server(Behaviour::Echo);
    const online::ChannelOpener opener = webSocketOpener();
    const std::unique_ptr<Channel> first = opener(url(server.port()));
    const std::unique_ptr<Channel> second = opener(url(server.port()));
    first->send("a");
    second->send("b");
    EXPECT_EQ(receiveAll(*first, 1), std::vector<std::string>{"a"});
    EXPECT_EQ(receiveAll(*second, 1), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace tarven::websocket
