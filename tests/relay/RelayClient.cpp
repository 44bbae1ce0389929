// Asio's headers in Boost 1.74 use std::exchange without including <utility>.
#include <utility>

#include "RelayClient.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <functional>

namespace tarven::relay::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the context's handlers until `done` or `seconds` passed; whether it is done.
bool runUntil(asio::io_context& io, double seconds, const std::function<bool()>& done) {
    // The deadline is fixed once at the start, so handlers that keep running cannot push it back.
    // `done` is asked before the clock: with 0 seconds the answer is still true if the condition
    // already holds, but no handler runs.
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!done()) {
        const auto now = Clock::now();
        if (now >= until) return false;
        // A context that ran out of work stays stopped, and run_one_for would then return 0 at
        // once without waiting; restart clears that before each turn.
        io.restart();
        // Zero handlers means one of two things. If the context stopped, no operation is pending
        // and waiting longer cannot help; if it did not, the time ran out and the next turn of the
        // loop returns false.
        if (io.run_one_for(until - now) == 0 && io.stopped() && !done()) {
            // Nothing left to wait for.
            return false;
        }
    }
    return true;
}

// A socket on `io`, connected to 127.0.0.1:port from `source`; an error if not.
beast::error_code connectTo(tcp::socket& socket, asio::io_context& io, std::uint16_t port, const std::string& source) {
    beast::error_code error;
    socket.open(tcp::v4(), error);
    if (!error && !source.empty()) socket.bind({asio::ip::make_address(source), 0}, error);
    if (error) return error;
    bool done = false;
    socket.async_connect({asio::ip::make_address("127.0.0.1"), port}, [&](beast::error_code e) {
        error = e;
        done = true;
    });
    // After a timeout the connect is still pending and its handler refers to locals of this
    // function, so the caller must give up the socket and not run `io` again.
    if (!runUntil(io, 5, [&] { return done; })) return asio::error::timed_out;
    return error;
}

}  // namespace

// The state behind one client, all on one thread: handlers run only while a method runs `io`, so
// nothing is read between calls. `io` is declared before `ws` because the stream is built on it
// and must be destroyed first. Pending reads hold a plain `this`, so an Impl must stay at one
// address; the unique_ptr can change hands without moving it.
struct RelayClient::Impl {
    asio::io_context io;
    websocket::stream<tcp::socket> ws{io};
    beast::flat_buffer buffer;
    std::deque<std::string> arrived;
    bool ended = false;
    beast::error_code endedBy;

    // Keeps exactly one read pending by starting the next from the handler of the last. The first
    // error ends the chain for good, and `arrived` keeps what came before it.
    void readOn() {
        ws.async_read(buffer, [this](beast::error_code error, std::size_t) {
            if (error) {
                ended = true;
                endedBy = error;
                return;
            }
            arrived.push_back(beast::buffers_to_string(buffer.data()));
            // The read appends to the buffer, so without this the next message would begin with
            // the bytes of this one.
            buffer.consume(buffer.size());
            readOn();
        });
    }
};

RelayClient::RelayClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RelayClient::~RelayClient() {
    beast::error_code ignored;
    // Closing the socket makes the pending read complete with an error; the poll then runs its
    // handler while the Impl it points to still exists.
    impl_->ws.next_layer().close(ignored);
    impl_->io.restart();
    impl_->io.poll();
}

std::unique_ptr<RelayClient> RelayClient::open(std::uint16_t port, std::string& error, const std::string& source,
                                               const std::string& path,
                                               const std::vector<std::pair<std::string, std::string>>& headers) {
    auto impl = std::make_unique<Impl>();
    beast::error_code failed = connectTo(impl->ws.next_layer(), impl->io, port, source);
    if (!failed) {
        // The stream keeps the decorator, so the headers are captured by value. Insert adds rather
        // than replaces, so a name given twice is sent twice.
        impl->ws.set_option(websocket::stream_base::decorator([headers](websocket::request_type& request) {
            for (const auto& [name, value] : headers) request.insert(name, value);
        }));
        bool done = false;
        impl->ws.async_handshake("127.0.0.1:" + std::to_string(port), path, [&](beast::error_code e) {
            failed = e;
            done = true;
        });
        if (!runUntil(impl->io, 5, [&] { return done; })) failed = asio::error::timed_out;
    }
    if (failed) {
        error = failed.message();
        return nullptr;
    }
    impl->ws.binary(true);
    // Reading starts only after the handshake, and from here one read is pending until the
    // connection ends.
    impl->readOn();
    return std::unique_ptr<RelayClient>(new RelayClient(std::move(impl)));
}

void RelayClient::sendBytes(const std::string& bytes, bool binary) {
    // Written at once: the relay reads all the time, and a refused write is the test's point.
    beast::error_code ignored;
    impl_->ws.binary(binary);
    impl_->ws.write(asio::buffer(bytes), ignored);
    // Binary is the stream's resting state, so a text message does not change the kind of the next
    // one.
    impl_->ws.binary(true);
}

void RelayClient::ping() {
    beast::error_code ignored;
    impl_->ws.ping({}, ignored);
}

void RelayClient::sendRaw(const std::string& bytes) {
    beast::error_code ignored;
    asio::write(impl_->ws.next_layer(), asio::buffer(bytes), ignored);
}

std::optional<std::string> RelayClient::receiveBytes(double seconds) {
    // The result is not needed, as the queue decides. After two messages and a close, two calls
    // return the messages and the third returns none without waiting.
    runUntil(impl_->io, seconds, [&] { return !impl_->arrived.empty() || impl_->ended; });
    if (impl_->arrived.empty()) return std::nullopt;
    std::string message = std::move(impl_->arrived.front());
    impl_->arrived.pop_front();
    return message;
}

std::optional<online::WireMessage> RelayClient::receive(double seconds) {
    const std::optional<std::string> bytes = receiveBytes(seconds);
    if (!bytes) return std::nullopt;
    std::optional<online::WireMessage> message = online::decodeWire(*bytes);
    EXPECT_TRUE(message) << "the relay sent a message that does not decode";
    return message;
}

std::optional<online::WireMessage> RelayClient::receiveNotAlive(double seconds) {
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (true) {
        // All the waiting shares one deadline: with 3 seconds given and an Alive after 1, about 2
        // are left for the next message. Otherwise regular Alives could keep this going without
        // end.
        const double left = std::chrono::duration<double>(until - Clock::now()).count();
        // Even at 0 seconds a message already queued is returned, so a late turn of the loop still
        // drains what has arrived.
        std::optional<online::WireMessage> message = receive(std::max(0.0, left));
        if (!message) return std::nullopt;
        const auto* room = std::get_if<online::RoomMessage>(&*message);
        if (!room || !std::holds_alternative<online::Alive>(*room)) return message;
    }
}

bool RelayClient::closedWithin(double seconds) {
    // Messages that arrive during the wait go into the queue and can be received afterwards.
    return runUntil(impl_->io, seconds, [&] { return impl_->ended; });
}

// Reports only what has been read so far, as it does not run the context; closedWithin does.
bool RelayClient::closed() const { return impl_->ended; }

// Beast ends a read with error::closed after a completed close handshake; a reset or a bare end of
// the stream gives another error.
bool RelayClient::closedCleanly() const { return impl_->ended && impl_->endedBy == websocket::error::closed; }

// This is 0 as long as no close frame has been received.
int RelayClient::closeCode() const { return static_cast<int>(impl_->ws.reason().code); }

std::string RelayClient::closeReason() const {
    const auto& reason = impl_->ws.reason().reason;
    return std::string(reason.data(), reason.size());
}

void RelayClient::close() {
    if (!impl_->ended) {
        bool done = false;
        impl_->ws.async_close(websocket::close_code::normal, [&](beast::error_code) { done = true; });
        // Two handlers have to finish: the close itself, and the pending read that sets `ended`.
        runUntil(impl_->io, 5, [&] { return done && impl_->ended; });
    }
    beast::error_code ignored;
    impl_->ws.next_layer().close(ignored);
}

bool plainConnectionClosed(std::uint16_t port, const std::string& bytes, double seconds, const std::string& source) {
    asio::io_context io;
    tcp::socket socket(io);
    if (connectTo(socket, io, port, source)) return true;  // refused at once is closed too
    beast::error_code ignored;
    if (!bytes.empty()) asio::write(socket, asio::buffer(bytes), ignored);
    bool ended = false;
    char sink[4096];
    // A named std::function lets the handler start the next read. All reads share `sink`, since
    // the bytes are thrown away and only the end matters.
    std::function<void()> readOn = [&] {
        socket.async_read_some(asio::buffer(sink), [&](beast::error_code error, std::size_t) {
            if (error) {
                ended = true;
                return;
            }
            readOn();
        });
    };
    readOn();
    const bool closed = runUntil(io, seconds, [&] { return ended; });
    socket.close(ignored);
    // The closed socket aborts a pending read, and its handler has to run while the locals it
    // refers to are alive. It sets `ended` too, which is why the result was taken before.
    io.restart();
    io.poll();
    return closed;
}

std::optional<HttpAnswer> httpRequest(std::uint16_t port, const std::string& target,
                                      const std::vector<std::pair<std::string, std::string>>& headers,
                                      const std::string& method) {
    asio::io_context io;
    tcp::socket socket(io);
    if (connectTo(socket, io, port, {})) return std::nullopt;
    http::request<http::empty_body> request(http::string_to_verb(method), target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    // Set replaces a field of the same name, so a caller can send its own Host.
    for (const auto& [name, value] : headers) request.set(name, value);
    beast::error_code error;
    http::write(socket, request, error);
    if (error) return std::nullopt;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Raised to 64 MiB, since the parser's default limit would refuse larger bodies.
    parser.body_limit(64 * 1024 * 1024);
    // An answer to HEAD may give a Content-Length but carries no body; without this the parser
    // would wait for bytes that never come.
    parser.skip(method == "HEAD");
    bool done = false;
    http::async_read(socket, buffer, parser, [&](beast::error_code e, std::size_t) {
        error = e;
        done = true;
    });
    const bool answered = runUntil(io, 5, [&] { return done; });
    beast::error_code ignored;
    socket.close(ignored);
    io.restart();
    io.poll();
    if (!answered || error) return std::nullopt;
    HttpAnswer answer;
    const auto& response = parser.get();
    answer.status = static_cast<int>(response.result_int());
    for (const auto& field : response) {
        std::string name(field.name_string());
        // Through unsigned char, because std::tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A repeated field keeps its last value only.
        answer.headers[name] = std::string(field.value());
    }
    answer.body = response.body();
    return answer;
}

}  // namespace tarven::relay::test
