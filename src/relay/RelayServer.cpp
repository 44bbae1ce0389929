// Asio's headers in Boost 1.74 use std::exchange without including <utility>.
#include <utility>

#include "relay/RelayServer.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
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
// Sockets bound to their loop's io_context's own executor rather than a type-erased one:
// each operation on them is a little cheaper, and a relay does a great many.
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

// The loop whose rooms have codes like this one: a room's code tells where it lives, so
// that a code is unique across the loops with no table of them, and a room brought back
// after a restart goes where its players look for it.
std::size_t loopOfCode(std::string_view code, std::size_t loops) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : code) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return static_cast<std::size_t>(hash % loops);
}

// The system's codes and tokens, the tokens signed under the relay's key (a new one at each
// start where no file keeps it), each code beginning with the relay's name in its fleet and
// drawn again until it is one of loop `loop`'s of `loops`.
RoomSecrets loopSecrets(const RoomSecrets& relay, char fleetId, std::size_t loop, std::size_t loops) {
    RoomSecrets secrets = relay;
    if (fleetId == 0 && loops == 1) return secrets;
    secrets.code = [fleetId, loop, loops, code = relay.code] {
        while (true) {
            std::string named = code();
            if (fleetId != 0) named.front() = fleetId;
            if (loopOfCode(named, loops) == loop) return named;
        }
    };
    return secrets;
}

// The cores this process may run on.
std::size_t coresAllowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The steady clock never goes back, so the waits measured with it hold when the machine's wall
// clock is set.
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
    // The brackets keep the colons of an IPv6 address apart from the one before the port.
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

// The WebSocket's next layer: the socket, behind what was read of it already (a frame that
// came behind the upgrade request; on a loop that a connection was handed over to, all
// that the loop before it read) and, while `swallowing`, a sink for what is written: the
// handshake's answer that another loop wrote out already. While recording, it keeps a copy
// of what it reads, to hand over with the connection.
class HandedSocket {
public:
    using executor_type = Executor;

    HandedSocket(Socket socket, std::string read, bool swallowing)
        : socket_(std::move(socket)), read_(std::move(read)), swallowing_(swallowing) {}
    HandedSocket(HandedSocket&&) = default;
    HandedSocket& operator=(HandedSocket&&) = delete;
    ~HandedSocket() {
        if (recording_) recording_->on = false;  // a read that ends after it finds its buffer gone
    }

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    Socket& next_layer() noexcept { return socket_; }
    const Socket& next_layer() const noexcept { return socket_; }

    void swallow(bool on) { swallowing_ = on; }
    // Starts or stops keeping what is read; what was kept, once stopped.
    std::string record(bool on) {
        if (on) {
            recording_ = std::make_shared<Recording>();
            return {};
        }
        std::string kept = recording_ ? std::move(recording_->bytes) : std::string();
        if (recording_) recording_->on = false;
        recording_.reset();
        return kept;
    }

    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        if (!read_.empty()) {
            const std::size_t size = asio::buffer_copy(buffers, asio::buffer(read_));
            if (recording_) recording_->bytes.append(read_, 0, size);
            read_.erase(0, size);
            return asio::post(socket_.get_executor(),
                              beast::bind_front_handler(std::forward<Handler>(handler), beast::error_code(), size));
        }
        if (!recording_) return socket_.async_read_some(buffers, std::forward<Handler>(handler));
        // The recording, not this, which may be gone with its stream before the read ends.
        socket_.async_read_some(buffers, [recording = recording_, buffers, handler = std::forward<Handler>(handler)](
                                             beast::error_code error, std::size_t size) mutable {
            if (recording->on && !error) recording->bytes += beast::buffers_to_string(beast::buffers_prefix(size, buffers));
            handler(error, size);
        });
    }

    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler) {
        if (!swallowing_) return socket_.async_write_some(buffers, std::forward<Handler>(handler));
        asio::post(socket_.get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), beast::error_code(),
                                                                     asio::buffer_size(buffers)));
    }

private:
    struct Recording {
        std::string bytes;
        bool on = true;
    };
    Socket socket_;
    std::string read_;
    std::shared_ptr<Recording> recording_;  // none when not recording
    bool swallowing_ = false;
};

// A WebSocket's close ends with the socket's, which Beast does for a socket.
template <class Handler>
void async_teardown(beast::role_type role, HandedSocket& socket, Handler&& handler) {
    websocket::async_teardown(role, socket.next_layer(), std::forward<Handler>(handler));
}

}  // namespace

class Connection;
struct Loop;

// What all the loops share: the listening socket and the signals (on the first loop), the
// tally of the limits, the web build's files, the log.
struct RelayServer::Impl {
    explicit Impl(const ServerOptions& options);
    void accept();
    void waitForSignals();
    void shutDown();
    void drain();
    // The loop of the room that a connection's first message asks for by its code; none
    // for anything else (a room it makes is made where it is).
    Loop* loopAsked(std::string_view message);
    Loop& leastLoaded();
    void loopEnded();
    void printLatency();
    void refused(Admission admission, const std::string& address);
    void log(const std::string& line);

    ServerOptions options;
    std::optional<WebFiles> web;
    std::shared_ptr<Tally> tally = std::make_shared<Tally>();
    std::vector<std::unique_ptr<Loop>> loops;
    std::optional<Acceptor> acceptor;
    std::optional<Timer> acceptPause;
    std::optional<asio::signal_set> signals;  // SIGTERM, SIGINT, SIGUSR1 and SIGUSR2
    std::atomic<ConnectionId> nextId{1};
    std::atomic<bool> stopping{false};
    std::atomic<bool> draining{false};
    std::atomic<bool> endAsked{false};
    std::atomic<std::size_t> loopsRunning{0};
    std::mutex logging;  // what follows
    std::size_t refusedUntold = 0;
    // The log's lines this second, and those left out: a flood of strangers does not
    // flood the journal.
    Seconds logSecond = 0;
    std::size_t loggedThisSecond = 0;
    std::size_t leftOut = 0;
    Seconds lastRefusalTold = 0;
};

// One event loop, on a thread of its own: its connections and its rooms, which no other
// thread touches, so that nothing of theirs is locked.
struct Loop : Outlet {
    Loop(RelayServer::Impl& server, std::size_t index, bool alone, const RoomSecrets& secrets);
    void tickLater();
    void sweep(Seconds now);
    void shutDown();
    void cutOffLater();
    void abortAll();
    void ended();
    // A connection accepted for this loop.
    void admit(Socket socket);
    // A connection on its way here from another loop (called on that loop's thread).
    void handedOver(ConnectionId id, const Rooms::Handover& handover, int descriptor, tcp protocol,
                    std::shared_ptr<const http::request<http::empty_body>> request, std::string read);
    void finished(ConnectionId id);
    // Gone from here without an end: handed over to another loop.
    void forgotten(ConnectionId id);
    Connection* find(ConnectionId id);
    void addLatency(double seconds);

    void send(ConnectionId to, const Bytes& message) override;
    void forward(ConnectionId to, const Bytes& message) override;
    void close(ConnectionId connection, Closing how, std::string_view why) override;

    RelayServer::Impl& server;
    const std::size_t index;
    // Only this loop's thread runs it. With several loops others post to it, which Asio
    // locks; its sockets' own operations it need not.
    asio::io_context io;
    // Keeps it running, out of work or not, until every loop is over: another loop may
    // still hand it a connection until that one has shut down too.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> kept;
    Rooms rooms;
    Timer ticker{io.get_executor()};
    Timer deadline{io.get_executor()};
    std::unordered_map<ConnectionId, std::shared_ptr<Connection>> connections;
    // Its connections and those on their way here: where a new one goes.
    std::atomic<std::size_t> load{0};
    std::mutex latencyLock;  // and the printing of it
    LatencyHistogram latency;
    Seconds arrived = -1;  // when the message being handled came
    Seconds lastSweep = 0;
    bool stopping = false;
    bool over = false;
};

// One connection: a web request or two, then perhaps the rooms' WebSocket.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Request = http::request<http::empty_body>;

    // `proxy`: the trusted proxy it comes from, if it does; each of its requests names
    // the client it is for.
    Connection(Loop& loop, ConnectionId id, Socket socket, std::optional<IpAddress> proxy)
        : loop_(loop), server_(loop.server), id_(id), socket_(std::move(socket)), proxy_(proxy) {}

    // Apart from the constructor, because shared_from_this() needs a shared_ptr that already owns
    // the session.
    void start() { readRequest(); }

    // A WebSocket handed over by another loop, with what was read of it there: its
    // handshake is gone through again here, its answer written there already.
    void startHandedOver(std::shared_ptr<const Request> request, std::string read) {
        request_ = std::move(request);
        routed_ = true;
        upgrade(std::move(read), true);
    }

    void send(const Bytes& message, Seconds arrived) {
        // While its handshake is being answered it waits: a loop that shuts down may tell a
        // connection so before the answer is out.
        if ((!open_ && !accepting_) || closing_ || aborted_ || done_) return;
        queued_ += message->size();
        if (queued_ > kMostQueuedBytes) return abort();
        queue_.push_back({message, arrived});
        if (open_ && !writing_) writeNext();
    }

    // After what waits to be sent. Before the WebSocket there is nothing to say.
    void close(Closing how, std::string_view why) {
        // The first close counts: a later one changes neither its reason nor its time.
        if (closing_ || done_) return;
        closing_ = true;
        closingSince_ = clockNow();
        if (!ws_) {
            beast::error_code ignored;
            socket_.shutdown(Socket::shutdown_both, ignored);
            // The pending read or write now completes with an error, and its handler calls end().
            socket_.close(ignored);
            return;
        }
        // A close frame has room for 123 bytes of reason, so the text is cut at 120.
        reason_ = websocket::close_reason(codeOf(how), beast::string_view(why.data(), std::min<std::size_t>(why.size(), 120)));
        // With nothing being written, writeNext() sends what is queued and then the close. During
        // a write onWrite() comes to it, and during the handshake the accept handler does.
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
        loop_.finished(id_);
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
    void readRequest() {
        // A parser takes one request, so each request on the connection gets a new one.
        parser_.emplace();
        // A longer header fails the read, and onRequest() ends the connection.
        parser_->header_limit(8 * 1024);
        reading_ = true;
        // Bytes read beyond this request stay in buffer_ for the next. The handler's `self` keeps
        // the session alive until it has run.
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
            const Admission admission = loop_.rooms.readdress(id_, client, clockNow());
            if (admission != Admission::Admitted) {
                server_.refused(admission, client);
                return respond(http::status::service_unavailable, "too many connections from your address\n", request,
                               false);
            }
        }
        std::string_view target = viewOf(request.target());
        target = target.substr(0, target.find('?'));
        if (websocket::is_upgrade(request)) {
            if (target == online::kPlayPath) {
                request_ = std::make_shared<const Request>(request);
                // What came behind the request (a frame sent before our answer) is the
                // WebSocket's first.
                std::string behind = beast::buffers_to_string(buffer_.data());
                buffer_.consume(buffer_.size());
                return upgrade(std::move(behind), false);
            }
            return respond(http::status::not_found, "the rooms are at /play\n", request, false);
        }
        if (!loop_.rooms.serving(id_, true, clockNow())) {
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
        // Shared, because the response must outlive this call: the write's handler holds it until
        // the write is done.
        auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
        response->set(http::field::server, "tarven-relay");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        response->keep_alive(keepAlive);
        response->body() = text;
        // Sets Content-Length from the body, so it comes after the body.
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
            self->loop_.rooms.serving(self->id_, false, clockNow());
            if (error || self->closing_ || !response->keep_alive()) {
                beast::error_code ignored;
                self->socket_.shutdown(Socket::shutdown_send, ignored);
                return self->end();
            }
            self->readRequest();
        });
    }

    // `read`: what came of the socket already. `answered`: the handshake's answer went out
    // already, from the loop that handed the connection over.
    void upgrade(std::string read, bool answered) {
        beast::error_code ignored;
        socket_.set_option(asio::socket_base::send_buffer_size(kWebSocketSendBuffer), ignored);
        ws_.emplace(HandedSocket(std::move(socket_), std::move(read), answered));
        // Until the first message says which room it asks for, what is read is kept, to go
        // with the connection to that room's loop.
        ws_->next_layer().record(!routed_);
        const Limits& limits = server_.options.limits;
        ws_->set_option(websocket::stream_base::timeout{span(limits.handshakeSeconds), websocket::stream_base::none(), false});
        ws_->set_option(websocket::stream_base::decorator(
            [](websocket::response_type& response) { response.set(http::field::server, "tarven-relay"); }));
        ws_->read_message_max(limits.messageBytes);
        // Beast answers pings itself; they count against the rate all the same.
        ws_->control_callback([this](websocket::frame_type, beast::string_view payload) {
            loop_.rooms.control(id_, payload.size(), clockNow());
        });
        ws_->auto_fragment(false);
        ws_->binary(true);
        accepting_ = true;
        ws_->async_accept(*request_, [self = shared_from_this()](beast::error_code error) {
            self->accepting_ = false;
            self->ws_->next_layer().swallow(false);
            // A WebSocket reads no more requests.
            self->parser_.reset();
            if (self->routed_) self->request_.reset();
            self->buffer_.shrink_to_fit();
            if (error) return self->end();
            self->open_ = true;
            self->read();
            if (self->closing_ || !self->queue_.empty()) self->writeNext();
        });
    }

    void read() {
        reading_ = true;
        // Completes once a whole message is in buffer_, however many frames it came in.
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
        const std::string_view message(static_cast<const char*>(data.data()), data.size());
        if (!routed_) {
            routed_ = true;
            std::string read = ws_->next_layer().record(false);
            Loop* const target = server_.loopAsked(message);
            if (target != nullptr && target != &loop_ && !closing_ && !writing_ && !server_.stopping &&
                handOver(*target, std::move(read))) {
                return;
            }
            request_.reset();
        }
        loop_.arrived = now;
        loop_.rooms.receive(id_, message, now, ws_->got_binary());
        loop_.arrived = -1;
        // A connection waits far longer than it reads: it holds no buffer meanwhile.
        buffer_.consume(buffer_.size());
        buffer_.shrink_to_fit();
        // Once a close is under way its own reads wait for the other end's close frame: a
        // read of ours beside them would wait inside Beast for ever, and hold the slot.
        if (closing_) return end();
        read();
    }

    void writeNext() {
        // Runs only while no write is pending. With the queue sent it starts over at the front,
        // and a waiting close can begin.
        if (head_ == queue_.size()) {
            queue_.clear();
            head_ = 0;
            if (closing_ && !closeStarted_) startClose();
            return;
        }
        writing_ = true;
        writeSince_ = clockNow();
        // The buffer is the shared string's, not the vector's, so send() may grow queue_ during
        // the write without moving the bytes.
        ws_->async_write(asio::buffer(*queue_[head_].message),
                         [self = shared_from_this()](beast::error_code error, std::size_t) { self->onWrite(error); });
    }

    void onWrite(beast::error_code error) {
        writing_ = false;
        Outgoing& sent = queue_[head_];
        if (sent.arrived >= 0 && !error) loop_.addLatency(clockNow() - sent.arrived);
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
        // Set before the close begins, so that writeNext() cannot begin a second one.
        closeStarted_ = true;
        writing_ = true;
        writeSince_ = clockNow();
        // Sends the close frame and waits for the other end's. The outcome does not matter: the
        // socket is closed either way.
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
        loop_.finished(id_);
    }

    // To the loop of the room its first message asks for, with all that was read of it
    // since the handshake: the message is read again there. False, and nothing done, if the
    // connection cannot go.
    bool handOver(Loop& target, std::string read) {
        Socket& socket = beast::get_lowest_layer(*ws_);
        beast::error_code error;
        const tcp protocol = socket.local_endpoint(error).protocol();
        if (error) return false;
        std::optional<Rooms::Handover> handover = loop_.rooms.handOver(id_);
        if (!handover) return false;
        // Its operations are all over: the read that brought the message was the last.
        const int descriptor = socket.release(error);
        if (error) {
            loop_.rooms.adopt(id_, *handover);  // it stays
            return false;
        }
        done_ = true;
        loop_.forgotten(id_);
        target.handedOver(id_, *handover, descriptor, protocol, std::move(request_), std::move(read));
        return true;
    }

    struct Outgoing {
        Bytes message;
        Seconds arrived;  // a forward's message's, to time it; below 0 for the relay's own
    };

    Loop& loop_;
    RelayServer::Impl& server_;
    ConnectionId id_;
    Socket socket_;  // until it is the WebSocket's
    std::optional<websocket::stream<HandedSocket, false>> ws_;  // no permessage-deflate: messages are small
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::shared_ptr<const Request> request_;  // an upgrade's, until its answer is written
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
    bool routed_ = false;  // its first message heard, and it is on its room's loop
};

RelayServer::Impl::Impl(const ServerOptions& given) : options(given) {
    if (!options.web.empty()) web.emplace(options.web);
    const std::size_t count = options.threads != 0 ? options.threads : coresAllowed();
    const RoomSecrets secrets =
        secureSecrets(options.keyFile.empty() ? newSecretKey() : seatKeyFrom(options.keyFile));
    for (std::size_t i = 0; i < count; ++i) {
        loops.push_back(std::make_unique<Loop>(*this, i, count == 1, loopSecrets(secrets, options.fleetId, i, count)));
    }
    asio::io_context& first = loops.front()->io;
    acceptor.emplace(first.get_executor());
    acceptPause.emplace(first.get_executor());
    signals.emplace(first, SIGTERM, SIGINT, SIGUSR1);
    beast::error_code error;
    signals->add(SIGUSR2, error);
    auto listen = [&](const tcp::endpoint& endpoint) {
        error = {};
        if (acceptor->is_open()) acceptor->close(error);
        acceptor->open(endpoint.protocol(), error);
        if (!error && endpoint.address().is_v6() && endpoint.address().is_unspecified()) {
            acceptor->set_option(asio::ip::v6_only(false), error);
        }
        if (!error) acceptor->set_option(asio::socket_base::reuse_address(true), error);
        if (!error) acceptor->bind(endpoint, error);
        if (!error) acceptor->listen(asio::socket_base::max_listen_connections, error);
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

Loop::Loop(RelayServer::Impl& relay, std::size_t number, bool alone, const RoomSecrets& secrets)
    : server(relay),
      index(number),
      // Alone, it is posted to by nobody else either.
      io(alone ? BOOST_ASIO_CONCURRENCY_HINT_UNSAFE : BOOST_ASIO_CONCURRENCY_HINT_UNSAFE_IO),
      rooms(relay.options.limits, *this, secrets, [&relay](const std::string& line) { relay.log(line); }, relay.tally) {
    rooms.setServesPage(relay.web.has_value());
}

Loop& RelayServer::Impl::leastLoaded() {
    Loop* least = loops.front().get();
    for (const auto& loop : loops) {
        if (loop->load < least->load) least = loop.get();
    }
    return *least;
}

Loop* RelayServer::Impl::loopAsked(std::string_view message) {
    if (loops.size() == 1) return nullptr;
    const std::optional<online::WireMessage> wire = online::decodeWire(message);
    const auto* room = wire ? std::get_if<online::RoomMessage>(&*wire) : nullptr;
    if (room == nullptr) return nullptr;
    if (const auto* join = std::get_if<online::JoinRoom>(room)) return loops[loopOfCode(join->code, loops.size())].get();
    if (const auto* back = std::get_if<online::Rejoin>(room)) return loops[loopOfCode(back->code, loops.size())].get();
    return nullptr;
}

void RelayServer::Impl::accept() {
    acceptor->async_accept([this](beast::error_code error, Socket socket) {
        if (stopping) return;
        if (error) {
            if (error == asio::error::operation_aborted) return;
            // Out of file descriptors, most likely: a pause, not a spin.
            acceptPause->expires_after(std::chrono::milliseconds(100));
            acceptPause->async_wait([this](beast::error_code waited) {
                if (!waited && !stopping) accept();
            });
            return;
        }
        accept();
        // Each new connection goes to the loop with the fewest; the rooms it makes stay there.
        Loop& target = leastLoaded();
        ++target.load;
        if (&target == loops.front().get()) return target.admit(std::move(socket));
        // Only its own thread touches a loop's sockets (Asio does not lock them): the
        // socket is let go of here and taken up there.
        beast::error_code released;
        const tcp protocol = socket.local_endpoint(released).protocol();
        const int descriptor = released ? -1 : socket.release(released);
        if (released) {
            --target.load;
            return;
        }
        asio::post(target.io, [&target, descriptor, protocol] {
            Socket taken(target.io);
            beast::error_code assigned;
            taken.assign(protocol, descriptor, assigned);
            if (assigned) {
                ::close(descriptor);
                --target.load;
                return;
            }
            target.admit(std::move(taken));
        });
    });
}

void Loop::admit(Socket socket) {
    beast::error_code ignored;
    const tcp::endpoint peer = socket.remote_endpoint(ignored);
    if (ignored || stopping) {
        --load;
        return;
    }
    socket.set_option(tcp::no_delay(true), ignored);
    socket.set_option(asio::socket_base::send_buffer_size(kFileSendBuffer), ignored);
    const ConnectionId id = server.nextId++;
    const Seconds now = clockNow();
    const IpAddress from = ipAddress(peer.address());
    // A trusted proxy's connections are counted in all, and each against its client's
    // address once its request names it.
    const bool proxied = server.options.trustedProxies.trusts(from);
    const std::string key = proxied ? "proxy " + addressKey(from) : addressKey(from);
    const Admission admission = rooms.open(id, key, now, !proxied);
    if (admission != Admission::Admitted) {
        // Closed at once.
        socket.close(ignored);
        --load;
        server.refused(admission, key);
        return;
    }
    auto connection = std::make_shared<Connection>(*this, id, std::move(socket), proxied ? std::optional(from) : std::nullopt);
    connections.emplace(id, connection);
    connection->start();
}

void Loop::handedOver(ConnectionId id, const Rooms::Handover& handover, int descriptor, tcp protocol,
                      std::shared_ptr<const http::request<http::empty_body>> request, std::string read) {
    ++load;
    asio::post(io, [this, id, handover, descriptor, protocol, request = std::move(request), read = std::move(read)]() mutable {
        if (!rooms.adopt(id, handover)) {
            ::close(descriptor);
            --load;
            return;
        }
        Socket socket(io);
        beast::error_code error;
        socket.assign(protocol, descriptor, error);
        if (error) {
            ::close(descriptor);
            rooms.closed(id, clockNow());
            --load;
            return;
        }
        auto connection = std::make_shared<Connection>(*this, id, std::move(socket), std::nullopt);
        connections.emplace(id, connection);
        connection->startHandedOver(std::move(request), std::move(read));
        // It left its loop just as the relay was told to go, and came after this loop had told
        // its own: it is told the same, and closed the same way.
        if (stopping) {
            rooms.closeAll();
            if (over) cutOffLater();
        }
    });
}

void RelayServer::Impl::refused(Admission admission, const std::string& address) {
    // Told once a second at most.
    const Seconds now = clockNow();
    const std::lock_guard<std::mutex> lock(logging);
    ++refusedUntold;
    if (!options.quiet && options.log && now - lastRefusalTold >= 1) {
        options.log("refused " + std::to_string(refusedUntold) + " connection(s), the last from " + address + ": " +
                    (admission == Admission::AddressFull ? "too many from its address" : "too many in all"));
        refusedUntold = 0;
        lastRefusalTold = now;
    }
}

void Loop::tickLater() {
    ticker.expires_after(span(server.options.limits.tickSeconds()));
    ticker.async_wait([this](beast::error_code error) {
        if (error || stopping) return;
        const Seconds now = clockNow();
        rooms.tick(now);
        if (now - lastSweep >= 1) sweep(now);
        // Drained: the last room of every loop is over.
        if (server.draining && rooms.roomsInAll() == 0 && !server.endAsked.exchange(true)) {
            asio::post(server.loops.front()->io, [relay = &server] {
                if (!relay->stopping) relay->shutDown();
            });
        }
        tickLater();
    });
}

void Loop::sweep(Seconds now) {
    lastSweep = now;
    // A sweep may end connections, which leave the map.
    std::vector<std::shared_ptr<Connection>> all;
    all.reserve(connections.size());
    for (auto& [id, connection] : connections) all.push_back(connection);
    for (const auto& connection : all) connection->sweep(now);
}

void RelayServer::Impl::waitForSignals() {
    signals->async_wait([this](beast::error_code error, int signal) {
        if (error) return;
        waitForSignals();  // before what is done, which may end the wait
        if (signal == SIGUSR2) {
            if (!stopping && !draining) drain();
        } else if (signal == SIGUSR1) {
            if (options.latency) printLatency();
        } else if (!stopping) {
            shutDown();
        } else {
            // Told twice: at once.
            for (const auto& loop : loops) asio::post(loop->io, [loop = loop.get()] { loop->abortAll(); });
        }
    });
}

// The forwards' latency over all the loops, and a fresh start.
void RelayServer::Impl::printLatency() {
    LatencyHistogram all;
    for (const auto& loop : loops) {
        const std::lock_guard<std::mutex> lock(loop->latencyLock);
        all.add(loop->latency);
        loop->latency.clear();
    }
    if (options.report) options.report(all.report());
}

void RelayServer::Impl::drain() {
    draining = true;
    for (const auto& loop : loops) asio::post(loop->io, [loop = loop.get()] { loop->rooms.makeNoRooms(); });
    const std::size_t open = loops.front()->rooms.roomsInAll();
    log("draining: no new rooms, " + std::to_string(open) + " play on; it ends with the last");
    if (open == 0 && !endAsked.exchange(true)) shutDown();
}

void RelayServer::Impl::shutDown() {
    stopping = true;
    beast::error_code ignored;
    acceptor->close(ignored);
    acceptPause->cancel();
    for (const auto& loop : loops) asio::post(loop->io, [loop = loop.get()] { loop->shutDown(); });
}

void Loop::shutDown() {
    stopping = true;
    ticker.cancel();
    rooms.closeAll();
    if (connections.empty()) return ended();
    cutOffLater();
}

// What does not close cleanly soon is cut off: a relay that is told to go goes.
void Loop::cutOffLater() {
    deadline.expires_after(span(std::min(server.options.limits.handshakeSeconds, 2.0) + 0.5));
    deadline.async_wait([this](beast::error_code error) {
        if (!error) abortAll();
    });
}

void Loop::abortAll() {
    std::vector<std::shared_ptr<Connection>> all;
    for (auto& [id, connection] : connections) all.push_back(connection);
    for (const auto& connection : all) {
        connection->abort();
        connection->forget();
    }
}

// Its last connection is over: once every loop's is, the signals are no longer waited for.
void Loop::ended() {
    deadline.cancel();
    if (over) return;
    over = true;
    server.loopEnded();
}

void RelayServer::Impl::loopEnded() {
    if (--loopsRunning != 0) return;
    asio::post(loops.front()->io, [this] { signals->cancel(); });
    for (const auto& loop : loops) asio::post(loop->io, [loop = loop.get()] { loop->kept.reset(); });
}

void Loop::finished(ConnectionId id) {
    rooms.closed(id, clockNow());
    forgotten(id);
}

void Loop::forgotten(ConnectionId id) {
    if (connections.erase(id) != 0) --load;
    if (stopping && connections.empty()) ended();
}

void Loop::addLatency(double seconds) {
    const std::lock_guard<std::mutex> lock(latencyLock);
    latency.add(seconds);
}

void RelayServer::Impl::log(const std::string& line) {
    constexpr std::size_t kMostLinesASecond = 50;
    if (options.quiet || !options.log) return;
    const Seconds now = clockNow();
    const std::lock_guard<std::mutex> lock(logging);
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

Connection* Loop::find(ConnectionId id) {
    const auto at = connections.find(id);
    return at == connections.end() ? nullptr : at->second.get();
}

void Loop::send(ConnectionId to, const Bytes& message) {
    if (Connection* connection = find(to)) connection->send(message, -1);
}

void Loop::forward(ConnectionId to, const Bytes& message) {
    if (Connection* connection = find(to)) connection->send(message, server.options.latency ? arrived : -1);
}

void Loop::close(ConnectionId connection, Closing how, std::string_view why) {
    if (Connection* open = find(connection)) open->close(how, why);
}

RelayServer::RelayServer(const ServerOptions& options) : impl_(std::make_unique<Impl>(options)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs to delete it.
RelayServer::~RelayServer() = default;

std::string RelayServer::address() const {
    beast::error_code ignored;
    return endpointText(impl_->acceptor->local_endpoint(ignored));
}

std::size_t RelayServer::threads() const { return impl_->loops.size(); }

void RelayServer::run() {
    Impl& relay = *impl_;
    relay.loopsRunning = relay.loops.size();
    for (const auto& loop : relay.loops) loop->kept.emplace(loop->io.get_executor());
    relay.accept();
    for (const auto& loop : relay.loops) loop->tickLater();
    relay.waitForSignals();
    std::vector<std::thread> others;
    for (std::size_t i = 1; i < relay.loops.size(); ++i) {
        others.emplace_back([loop = relay.loops[i].get()] { loop->io.run(); });
    }
    relay.loops.front()->io.run();
    for (std::thread& thread : others) thread.join();
    if (relay.options.latency) relay.printLatency();
}

}  // namespace tarven::relay
