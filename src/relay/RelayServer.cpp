// Asio's headers in Boost 1.74 use std::exchange without including <utility>.
#include <utility>

#include "relay/RelayServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <csignal>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "relay/ClientAddress.h"
#include "relay/Latency.h"
#include "relay/Rooms.h"
#include "relay/SeatKeyFile.h"
#include "relay/Secrets.h"
#include "relay/WebFiles.h"

namespace tarven::relay {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// Sockets bound to the one io_context's own executor rather than a type-erased one: each
// operation on them is a little cheaper, and a relay does a great many.
using Executor = asio::io_context::executor_type;
using Socket = asio::basic_stream_socket<tcp, Executor>;
using Acceptor = asio::basic_socket_acceptor<tcp, Executor>;
using Timer = asio::basic_waitable_timer<std::chrono::steady_clock, asio::wait_traits<std::chrono::steady_clock>, Executor>;

namespace {

// What may wait unsent for one connection: a late watcher's catch-up of a long game is a
// small part of it. A reader that falls this far behind is cut off.
constexpr std::size_t kMostQueuedBytes = 1024 * 1024;
// A write that does not finish in this long is a reader that stopped reading: a message,
// or a whole file of the web build (300 kB at 40 kbit/s).
constexpr double kStuckWriteSeconds = 10;
constexpr double kStuckFileSeconds = 60;
// The kernel's send buffer, which it doubles: a reader that stops reading pins this much of
// the kernel's memory, and what else it is sent waits in the queue above, where it counts.
// A room's messages are small; a file to a far reader wants a little more.
constexpr int kWebSocketSendBuffer = 32 * 1024;
constexpr int kFileSendBuffer = 128 * 1024;
constexpr std::size_t kFileChunk = 64 * 1024;
constexpr std::string_view kHealthPath = "/health";

// The system's codes, each beginning with the relay's name in its fleet.
// The system's codes and tokens, the tokens signed under the relay's key (a new one at each
// start where no file keeps it), each code beginning with the relay's name in its fleet.
RoomSecrets relaySecrets(const ServerOptions& options) {
    const char fleetId = options.fleetId;
    RoomSecrets secrets = secureSecrets(options.keyFile.empty() ? newSecretKey() : seatKeyFrom(options.keyFile));
    if (fleetId == 0) return secrets;
    secrets.code = [fleetId, code = secrets.code] {
        std::string named = code();
        named.front() = fleetId;
        return named;
    };
    return secrets;
}

Seconds clockNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::chrono::steady_clock::duration span(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

std::string_view viewOf(beast::string_view text) { return {text.data(), text.size()}; }

IpAddress ipAddress(const asio::ip::address& address) {
    return address.is_v6() ? ipv6(address.to_v6().to_bytes()) : ipv4(address.to_v4().to_bytes());
}

// X-Forwarded-For's lines, as one list.
std::string forwardedFor(const http::request<http::empty_body>& request) {
    std::string list;
    for (auto [at, end] = request.equal_range("X-Forwarded-For"); at != end; ++at) {
        if (!list.empty()) list += ',';
        list += viewOf(at->value());
    }
    return list;
}

std::string endpointText(const tcp::endpoint& endpoint) {
    const std::string address = endpoint.address().to_string();
    const std::string port = std::to_string(endpoint.port());
    return endpoint.address().is_v6() ? "[" + address + "]:" + port : address + ":" + port;
}

websocket::close_code codeOf(Closing how) {
    switch (how) {
        case Closing::Normal: return websocket::close_code::normal;
        case Closing::Violation: return websocket::close_code::policy_error;
        case Closing::GoingAway: return websocket::close_code::going_away;
    }
    return websocket::close_code::normal;
}

}  // namespace

class Session;

struct RelayServer::Impl : Outlet {
    explicit Impl(const ServerOptions& options);
    void accept();
    void tickLater();
    void waitForSignals();
    void shutDown();
    void drain();
    void endOnceEmpty();
    void sweep(Seconds now);
    void finished(ConnectionId id);
    Session* find(ConnectionId id);
    void refused(Admission admission, const std::string& address);
    void log(const std::string& line);

    void send(ConnectionId to, const Bytes& message) override;
    void forward(ConnectionId to, const Bytes& message) override;
    void close(ConnectionId connection, Closing how, std::string_view why) override;

    ServerOptions options;
    // One thread does it all, so Asio need not lock anything.
    asio::io_context io{BOOST_ASIO_CONCURRENCY_HINT_UNSAFE};
    std::optional<WebFiles> web;
    Rooms rooms;
    Acceptor acceptor{io.get_executor()};
    Timer ticker{io.get_executor()};
    Timer acceptPause{io.get_executor()};
    Timer deadline{io.get_executor()};
    asio::signal_set signals{io, SIGTERM, SIGINT, SIGUSR1};  // and SIGUSR2, added at the start
    std::unordered_map<ConnectionId, std::shared_ptr<Session>> sessions;
    ConnectionId nextId = 1;
    LatencyHistogram latency;
    Seconds arrived = -1;  // when the message being handled came
    Seconds lastSweep = 0;
    std::size_t refusedUntold = 0;
    // The log's lines this second, and those left out: a flood of strangers does not
    // flood the journal.
    Seconds logSecond = 0;
    std::size_t loggedThisSecond = 0;
    std::size_t leftOut = 0;
    Seconds lastRefusalTold = 0;
    bool stopping = false;
    bool draining = false;
};

// One connection: a web request or two, then perhaps the rooms' WebSocket.
class Session : public std::enable_shared_from_this<Session> {
public:
    // `proxy`: the trusted proxy it comes from, if it does; each of its requests names
    // the client it is for.
    Session(RelayServer::Impl& server, ConnectionId id, Socket socket, std::optional<IpAddress> proxy)
        : server_(server), id_(id), socket_(std::move(socket)), proxy_(proxy) {}

    void start() { readRequest(); }

    void send(const Bytes& message, Seconds arrived) {
        if (!open_ || closing_ || aborted_ || done_) return;
        queued_ += message->size();
        if (queued_ > kMostQueuedBytes) return abort();
        queue_.push_back({message, arrived});
        if (!writing_) writeNext();
    }

    // After what waits to be sent. Before the WebSocket there is nothing to say.
    void close(Closing how, std::string_view why) {
        if (closing_ || done_) return;
        closing_ = true;
        closingSince_ = clockNow();
        if (!ws_) {
            beast::error_code ignored;
            socket_.shutdown(Socket::shutdown_both, ignored);
            socket_.close(ignored);
            return;
        }
        reason_ = websocket::close_reason(codeOf(how), beast::string_view(why.data(), std::min<std::size_t>(why.size(), 120)));
        if (open_ && !writing_) writeNext();
    }

    // At once, whatever was going on.
    void abort() {
        beast::error_code ignored;
        if (ws_) {
            beast::get_lowest_layer(*ws_).close(ignored);
        } else {
            socket_.close(ignored);
        }
        if (!aborted_) abortedSince_ = clockNow();
        aborted_ = true;
    }

    // Its slot back, whatever is still going on: the socket is closed, and an operation
    // that did not end with it (one waiting inside Beast on another) goes with the stream.
    void forget() {
        if (done_) return;
        done_ = true;
        const auto keep = shared_from_this();  // the stream's handlers may hold the last
        beast::error_code ignored;
        socket_.close(ignored);
        ws_.reset();
        server_.finished(id_);
    }

    // Closes what is stuck: a close the other end does not answer, a write it does not read;
    // and lets go of one closed that still has not ended.
    void sweep(Seconds now) {
        if (aborted_) {
            if (now - abortedSince_ > 1) forget();
            return;
        }
        const double closeWait = server_.options.limits.handshakeSeconds + 1;
        const double writeWait = ws_ ? kStuckWriteSeconds : kStuckFileSeconds;
        if ((closing_ && now - closingSince_ > closeWait) || (writing_ && now - writeSince_ > writeWait)) {
            abort();
        }
    }

private:
    using Request = http::request<http::empty_body>;

    void readRequest() {
        parser_.emplace();
        parser_->header_limit(8 * 1024);
        reading_ = true;
        http::async_read(socket_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRequest(error); });
    }

    void onRequest(beast::error_code error) {
        reading_ = false;
        if (error && !closing_ && error.category() == http::make_error_code(http::error::bad_target).category() &&
            error != http::error::end_of_stream && error != http::error::partial_message) {
            return refuseRequest(error);
        }
        if (error || closing_) return end();
        const Request& request = parser_->get();
        if (proxy_) {
            const std::string client = addressKey(server_.options.trustedProxies.client(*proxy_, forwardedFor(request)));
            const Admission admission = server_.rooms.readdress(id_, client, clockNow());
            if (admission != Admission::Admitted) {
                server_.refused(admission, client);
                return respond(http::status::service_unavailable, "too many connections from your address\n", request,
                               false);
            }
        }
        std::string_view target = viewOf(request.target());
        target = target.substr(0, target.find('?'));
        if (websocket::is_upgrade(request)) {
            if (target == online::kPlayPath) return upgrade();
            return respond(http::status::not_found, "the rooms are at /play\n", request, false);
        }
        if (!server_.rooms.serving(id_, true, clockNow())) {
            return respond(http::status::too_many_requests, "too many requests\n", request, false);
        }
        serve(request, target == online::kPlayPath);
    }

    void serve(const Request& request, bool play) {
        const bool head = request.method() == http::verb::head;
        if (request.method() != http::verb::get && !head) {
            return respond(http::status::method_not_allowed, "only GET and HEAD\n", request, request.keep_alive());
        }
        if (play) return respond(http::status::upgrade_required, "a WebSocket is at /play\n", request, false);
        // A load balancer's check: new rooms go to relays that answer 200.
        if (viewOf(request.target()) == kHealthPath) {
            return server_.draining ? respond(http::status::service_unavailable, "draining\n", request, request.keep_alive())
                                    : respond(http::status::ok, "ok\n", request, request.keep_alive());
        }
        const WebFiles::File* file = server_.web ? server_.web->find(viewOf(request.target())) : nullptr;
        if (file == nullptr) {
            return respond(http::status::not_found, server_.web ? "no such file\n" : "tarven-relay: the rooms are at /play\n",
                           request, request.keep_alive());
        }
        const bool gzipped = !file->gzipped.empty() && WebFiles::takesGzip(viewOf(request[http::field::accept_encoding]));
        const std::string& body = gzipped ? file->gzipped : file->plain;
        auto headers = [&](auto& response) {
            response.set(http::field::server, "tarven-relay");
            response.set(http::field::content_type, file->type);
            if (gzipped) response.set(http::field::content_encoding, "gzip");
            if (!file->gzipped.empty()) response.set(http::field::vary, "Accept-Encoding");
            response.set(http::field::cache_control, "no-cache");
            response.set("X-Content-Type-Options", "nosniff");
            response.keep_alive(request.keep_alive());
            response.content_length(body.size());
        };
        if (head) {
            auto response = std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
            headers(*response);
            return write(response);
        }
        auto response = std::make_shared<http::response<http::span_body<const char>>>(http::status::ok, request.version());
        headers(*response);
        response->body() = http::span_body<const char>::value_type(body.data(), body.size());
        write(response);
    }

    // A request that cannot be read is answered, and the connection closed: a request line
    // past the limit 414, the header 431, anything else 400.
    void refuseRequest(beast::error_code error) {
        const auto buffered = buffer_.cdata();
        const std::string_view start(static_cast<const char*>(buffered.data()), buffered.size());
        const bool longLine = start.find('\n') == std::string_view::npos;
        http::status status = http::status::bad_request;
        if (error == http::error::header_limit) {
            status = longLine ? http::status::uri_too_long : http::status::request_header_fields_too_large;
        }
        Request request;
        request.version(11);
        respond(status, std::string(http::obsolete_reason(status)) + "\n", request, false);
    }

    void respond(http::status status, const std::string& text, const Request& request, bool keepAlive) {
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
        response->set(http::field::server, "tarven-relay");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->keep_alive(keepAlive);
        response->body() = text;
        response->prepare_payload();
        write(response);
    }

    // In chunks, each one write of its own, so that a room's forward never waits long
    // behind the files going out to fast readers.
    template <typename Response>
    void write(const std::shared_ptr<Response>& response) {
        using Serializer = http::serializer<false, typename Response::body_type, typename Response::fields_type>;
        auto serializer = std::make_shared<Serializer>(*response);
        serializer->limit(kFileChunk);
        writing_ = true;
        writeSince_ = clockNow();
        http::async_write(socket_, *serializer,
                          [self = shared_from_this(), response, serializer](beast::error_code error, std::size_t) {
            self->writing_ = false;
            self->server_.rooms.serving(self->id_, false, clockNow());
            if (error || self->closing_ || !response->keep_alive()) {
                beast::error_code ignored;
                self->socket_.shutdown(Socket::shutdown_send, ignored);
                return self->end();
            }
            self->readRequest();
        });
    }

    void upgrade() {
        beast::error_code ignored;
        socket_.set_option(asio::socket_base::send_buffer_size(kWebSocketSendBuffer), ignored);
        ws_.emplace(std::move(socket_));
        const Limits& limits = server_.options.limits;
        ws_->set_option(websocket::stream_base::timeout{span(limits.handshakeSeconds), websocket::stream_base::none(), false});
        ws_->set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "tarven-relay"); }));
        ws_->read_message_max(limits.messageBytes);
        // Beast answers pings itself; they count against the rate all the same.
        ws_->control_callback([this](websocket::frame_type, beast::string_view payload) {
            server_.rooms.control(id_, payload.size(), clockNow());
        });
        ws_->auto_fragment(false);
        ws_->binary(true);
        accepting_ = true;
        // What came behind the request (a frame sent before our answer) is the WebSocket's
        // first: Beast takes it only with the request's own bytes before it, so the request
        // is written out again for it.
        std::ostringstream request;
        request << parser_->get();
        const std::string read = request.str() + beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        ws_->async_accept(asio::buffer(read), [self = shared_from_this()](beast::error_code error) {
            self->accepting_ = false;
            // A WebSocket reads no more requests.
            self->parser_.reset();
            self->buffer_.shrink_to_fit();
            if (error) return self->end();
            self->open_ = true;
            self->read();
            if (self->closing_) self->writeNext();
        });
    }

    void read() {
        reading_ = true;
        ws_->async_read(buffer_, [self = shared_from_this()](beast::error_code error, std::size_t) { self->onRead(error); });
    }

    void onRead(beast::error_code error) {
        reading_ = false;
        if (error) {
            // Closed by either end, or broken: what is left unsent goes nowhere.
            abort();
            return end();
        }
        const Seconds now = clockNow();
        const auto data = buffer_.cdata();
        server_.arrived = now;
        server_.rooms.receive(id_, std::string_view(static_cast<const char*>(data.data()), data.size()), now,
                              ws_->got_binary());
        server_.arrived = -1;
        // A connection waits far longer than it reads: it holds no buffer meanwhile.
        buffer_.consume(buffer_.size());
        buffer_.shrink_to_fit();
        // Once a close is under way its own reads wait for the other end's close frame: a
        // read of ours beside them would wait inside Beast for ever, and hold the slot.
        if (closing_) return end();
        read();
    }

    void writeNext() {
        if (head_ == queue_.size()) {
            queue_.clear();
            head_ = 0;
            if (closing_ && !closeStarted_) startClose();
            return;
        }
        writing_ = true;
        writeSince_ = clockNow();
        ws_->async_write(asio::buffer(*queue_[head_].message),
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->onWrite(error); });
    }

    void onWrite(beast::error_code error) {
        writing_ = false;
        Outgoing& sent = queue_[head_];
        if (sent.arrived >= 0 && !error) server_.latency.add(clockNow() - sent.arrived);
        queued_ -= sent.message->size();
        sent.message.reset();
        ++head_;
        // Those sent already make room, now and then, for those to come.
        if (head_ >= 64 && head_ * 2 >= queue_.size()) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        if (error) {
            abort();
            return end();
        }
        writeNext();
    }

    void startClose() {
        closeStarted_ = true;
        writing_ = true;
        writeSince_ = clockNow();
        ws_->async_close(reason_, [self = shared_from_this()](beast::error_code) {
            self->writing_ = false;
            self->abort();
            self->end();
        });
    }

    // Once nothing is going on any more, the connection is over.
    void end() {
        if (done_ || reading_ || writing_ || accepting_) return;
        done_ = true;
        beast::error_code ignored;
        if (ws_) {
            beast::get_lowest_layer(*ws_).close(ignored);
        } else {
            socket_.close(ignored);
        }
        server_.finished(id_);
    }

    struct Outgoing {
        Bytes message;
        Seconds arrived;  // a forward's message's, to time it; below 0 for the relay's own
    };

    RelayServer::Impl& server_;
    ConnectionId id_;
    Socket socket_;  // until it is the WebSocket's
    std::optional<websocket::stream<Socket, false>> ws_;  // no permessage-deflate: messages are small
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::optional<IpAddress> proxy_;
    std::vector<Outgoing> queue_;
    std::size_t head_ = 0;
    std::size_t queued_ = 0;
    websocket::close_reason reason_;
    Seconds closingSince_ = 0;
    Seconds writeSince_ = 0;
    Seconds abortedSince_ = 0;
    bool reading_ = false;
    bool writing_ = false;
    bool accepting_ = false;
    bool open_ = false;
    bool closing_ = false;
    bool closeStarted_ = false;
    bool aborted_ = false;
    bool done_ = false;
};

RelayServer::Impl::Impl(const ServerOptions& given)
    : options(given),
      rooms(options.limits, *this, relaySecrets(options), [this](const std::string& line) { log(line); }) {
    if (!options.web.empty()) web.emplace(options.web);
    rooms.setServesPage(web.has_value());
    beast::error_code error;
    signals.add(SIGUSR2, error);
    auto listen = [&](const tcp::endpoint& endpoint) {
        error = {};
        if (acceptor.is_open()) acceptor.close(error);
        acceptor.open(endpoint.protocol(), error);
        if (!error && endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
            acceptor.set_option(asio::ip::v6_only(false), error);
        }
        if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor.bind(endpoint, error);
        if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    };
    std::string where;
    if (options.bind.empty()) {
        // Every address of both kinds on one socket; where there is no IPv6, IPv4's.
        listen({tcp::v6(), options.port});
        if (error) listen({tcp::v4(), options.port});
        where = "every address, port " + std::to_string(options.port);
    } else {
        const asio::ip::address address = asio::ip::make_address(options.bind, error);
        if (error) throw std::runtime_error("'" + options.bind + "' is no IPv4 or IPv6 address");
        const tcp::endpoint endpoint(address, options.port);
        where = endpointText(endpoint);
        listen(endpoint);
    }
    if (error) throw std::runtime_error("cannot listen on " + where + ": " + error.message());
}

void RelayServer::Impl::accept() {
    acceptor.async_accept([this](beast::error_code error, Socket socket) {
        if (stopping) return;
        if (error) {
            if (error == asio::error::operation_aborted) return;
            // Out of file descriptors, most likely: a pause, not a spin.
            acceptPause.expires_after(std::chrono::milliseconds(100));
            acceptPause.async_wait([this](beast::error_code waited) {
                if (!waited && !stopping) accept();
            });
            return;
        }
        accept();
        beast::error_code ignored;
        const tcp::endpoint peer = socket.remote_endpoint(ignored);
        if (ignored) return;
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(asio::socket_base::send_buffer_size(kFileSendBuffer), ignored);
        const ConnectionId id = nextId++;
        const Seconds now = clockNow();
        const IpAddress from = ipAddress(peer.address());
        // A trusted proxy's connections are counted in all, and each against its client's
        // address once its request names it.
        const bool proxied = options.trustedProxies.trusts(from);
        const std::string key = proxied ? "proxy " + addressKey(from) : addressKey(from);
        const Admission admission = rooms.open(id, key, now, !proxied);
        if (admission != Admission::Admitted) {
            // Closed at once.
            socket.close(ignored);
            refused(admission, key);
            return;
        }
        auto session = std::make_shared<Session>(*this, id, std::move(socket), proxied ? std::optional(from) : std::nullopt);
        sessions.emplace(id, session);
        session->start();
    });
}

void RelayServer::Impl::refused(Admission admission, const std::string& address) {
    // Told once a second at most.
    const Seconds now = clockNow();
    ++refusedUntold;
    if (!options.quiet && options.log && now - lastRefusalTold >= 1) {
        options.log("refused " + std::to_string(refusedUntold) + " connection(s), the last from " + address + ": " +
                    (admission == Admission::AddressFull ? "too many from its address" : "too many in all"));
        refusedUntold = 0;
        lastRefusalTold = now;
    }
}

void RelayServer::Impl::tickLater() {
    ticker.expires_after(span(options.limits.tickSeconds()));
    ticker.async_wait([this](beast::error_code error) {
        if (error || stopping) return;
        const Seconds now = clockNow();
        rooms.tick(now);
        if (now - lastSweep >= 1) sweep(now);
        if (draining && rooms.roomCount() == 0) return shutDown();
        tickLater();
    });
}

void RelayServer::Impl::sweep(Seconds now) {
    lastSweep = now;
    // A sweep may end sessions, which leave the map.
    std::vector<std::shared_ptr<Session>> all;
    all.reserve(sessions.size());
    for (auto& [id, session] : sessions) all.push_back(session);
    for (const auto& session : all) session->sweep(now);
}

void RelayServer::Impl::waitForSignals() {
    signals.async_wait([this](beast::error_code error, int signal) {
        if (error) return;
        waitForSignals();  // before what is done, which may end the wait
        if (signal == SIGUSR2) {
            if (!stopping && !draining) drain();
        } else if (signal == SIGUSR1) {
            if (options.latency) {
                if (options.report) options.report(latency.report());
                latency.clear();
            }
        } else if (!stopping) {
            shutDown();
        } else {
            // Told twice: at once.
            std::vector<std::shared_ptr<Session>> all;
            for (auto& [id, session] : sessions) all.push_back(session);
            for (const auto& session : all) {
                session->abort();
                session->forget();
            }
        }
    });
}

void RelayServer::Impl::drain() {
    draining = true;
    rooms.makeNoRooms();
    log("draining: no new rooms, " + std::to_string(rooms.roomCount()) + " play on; it ends with the last");
    if (rooms.roomCount() == 0) shutDown();
}

void RelayServer::Impl::shutDown() {
    stopping = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptPause.cancel();
    ticker.cancel();
    rooms.closeAll();
    if (sessions.empty()) {
        signals.cancel();
        return;
    }
    // What does not close cleanly soon is cut off: a relay that is told to go goes.
    deadline.expires_after(span(std::min(options.limits.handshakeSeconds, 2.0) + 0.5));
    deadline.async_wait([this](beast::error_code error) {
        if (error) return;
        std::vector<std::shared_ptr<Session>> all;
        for (auto& [id, session] : sessions) all.push_back(session);
        for (const auto& session : all) {
            session->abort();
            session->forget();
        }
    });
}

void RelayServer::Impl::finished(ConnectionId id) {
    rooms.closed(id, clockNow());
    sessions.erase(id);
    if (stopping && sessions.empty()) {
        signals.cancel();
        deadline.cancel();
    }
}

void RelayServer::Impl::log(const std::string& line) {
    constexpr std::size_t kMostLinesASecond = 50;
    if (options.quiet || !options.log) return;
    const Seconds now = clockNow();
    if (now - logSecond >= 1) {
        if (leftOut != 0) options.log("(" + std::to_string(leftOut) + " more lines left out)");
        logSecond = now;
        loggedThisSecond = 0;
        leftOut = 0;
    }
    if (++loggedThisSecond > kMostLinesASecond) {
        ++leftOut;
        return;
    }
    options.log(line);
}

Session* RelayServer::Impl::find(ConnectionId id) {
    const auto at = sessions.find(id);
    return at == sessions.end() ? nullptr : at->second.get();
}

void RelayServer::Impl::send(ConnectionId to, const Bytes& message) {
    if (Session* session = find(to)) session->send(message, -1);
}

void RelayServer::Impl::forward(ConnectionId to, const Bytes& message) {
    if (Session* session = find(to)) session->send(message, options.latency ? arrived : -1);
}

void RelayServer::Impl::close(ConnectionId connection, Closing how, std::string_view why) {
    if (Session* session = find(connection)) session->close(how, why);
}

RelayServer::RelayServer(const ServerOptions& options) : impl_(std::make_unique<Impl>(options)) {}

RelayServer::~RelayServer() = default;

std::string RelayServer::address() const {
    beast::error_code ignored;
    return endpointText(impl_->acceptor.local_endpoint(ignored));
}

void RelayServer::run() {
    impl_->accept();
    impl_->tickLater();
    impl_->waitForSignals();
    impl_->io.run();
    if (impl_->options.latency && impl_->options.report) impl_->options.report(impl_->latency.report());
}

}  // namespace tarven::relay
