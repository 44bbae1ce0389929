// The one file that holds Beast and Asio, which take long to compile: the rest of the
// program sees only online::Channel.
#include <utility>  // before Asio: Boost 1.74's awaitable.hpp uses std::exchange without it

#include "websocket/WebSocketChannel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>

#include "stream/RoomMessages.h"
#include "online/WebSocketUrl.h"

namespace tarven::websocket {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using online::Channel;
using online::parseWebSocketUrl;
using online::WebSocketUrl;

// A host that takes the connection and then says nothing is given this long.
constexpr auto kConnectTimeout = std::chrono::seconds(10);
// What close() waits for what was sent, and for the server's goodbye.
constexpr auto kCloseTimeout = std::chrono::milliseconds(1000);

// Only an ASCII capital changes, by its distance from 'A': 'C' is 2 past it and becomes 'c'.
// Anything else, the empty string included, comes back as it was. It lets a library's message
// stand inside a longer sentence.
std::string lowerFirst(std::string text) {
    if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
        text.front() = static_cast<char>(text.front() - 'A' + 'a');
    }
    return text;
}

// What the channel shares whatever it runs over. The io_context comes first, so that it
// outlives the streams that post to it.
class ChannelCore : public Channel {
public:
    State state() const override { return state_; }

    // Waits up to the given time, but returns early once there is news: a message, the opening or
    // the end of the connection. A finished write is not news, so it does not cut the wait short.
    // The handlers started in the derived class run in here or in `runUntil`, so a channel that
    // nobody services makes no progress.
    void service(int milliseconds) override {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
        // Messages still unread count as news, so a caller that has not emptied the queue does not
        // wait.
        news_ = !incoming_.empty();
        while (!news_ && Clock::now() < deadline) {
            // An io_context that ran out of work stays stopped and would run nothing until it is
            // restarted.
            if (io_.stopped()) io_.restart();
            // Zero handlers can mean two things: the deadline came, or no work is left. Only the
            // second leaves the context stopped.
            if (io_.run_one_until(deadline) == 0 && io_.stopped()) {
                // Nothing under way that could bring news: the wait is the caller's pace all the same.
                std::this_thread::sleep_until(deadline);
                break;
            }
        }
        if (io_.stopped()) io_.restart();
        // Runs whatever is ready without waiting. With 0 milliseconds the loop above is skipped,
        // and this alone moves the channel on.
        io_.poll();
    }

    // Works in every state: messages that arrived before the link closed can still be taken
    // afterwards.
    std::optional<std::string> receive() override {
        if (incoming_.empty()) return std::nullopt;
        std::string message = std::move(incoming_.front());
        incoming_.pop_front();
        // The bound on incoming bytes covers only what is unread, so taking a message makes room
        // for more.
        incomingBytes_ -= message.size();
        return message;
    }

    // Before the link is open the message just waits in the queue, and the opening starts the
    // writing. Once closed, it is dropped.
    void send(std::string bytes) override {
        if (state_ == State::Closed) return;
        outgoingBytes_ += bytes.size();
        // Counted before it is queued: a total of exactly the bound passes, one byte more ends the
        // link.
        if (outgoingBytes_ > online::kMostChannelBytes) {
            return overflow("the relay stopped reading what this machine sends");
        }
        outgoing_.push_back(std::move(bytes));
        startWrite();
    }

    std::string closedWhy() const override { return why_; }
    bool refused() const override { return refused_; }

protected:
    // Runs the handlers until `done` or the time is up.
    template <class Done>
    void runUntil(Done done, Clock::duration timeout) {
        const Clock::time_point deadline = Clock::now() + timeout;
        while (!done() && Clock::now() < deadline) {
            if (io_.stopped()) io_.restart();
            // With no work left no handler can make `done` true, so waiting longer would be
            // useless.
            if (io_.run_one_until(deadline) == 0 && io_.stopped()) break;
        }
    }

    virtual void startWrite() = 0;
    // Past a bound: the link is closed at once, saying why.
    virtual void overflow(const std::string& why) = 0;

    asio::io_context io_;
    State state_ = State::Connecting;
    std::deque<std::string> incoming_;
    std::deque<std::string> outgoing_;  // the front one is being written while writing_
    std::size_t incomingBytes_ = 0;
    std::size_t outgoingBytes_ = 0;
    bool writing_ = false;
    bool closing_ = false;  // this end asked for the close
    // Set by handlers to end the wait in `service`, which computes it afresh at each call.
    bool news_ = false;
    bool refused_ = false;
    std::string why_;
};

// A channel that is closed before it began: the address was no WebSocket's.
class ClosedChannel final : public ChannelCore {
public:
    // `service` finds no work here and sleeps out its time, so a caller's loop keeps its pace on
    // this channel too.
    explicit ClosedChannel(std::string why) {
        state_ = State::Closed;
        why_ = std::move(why);
    }
    void close() override {}

private:
    // Never reached, nor is `overflow`: `send` returns first, as the state is Closed from the
    // start.
    void startWrite() override {}
    void overflow(const std::string&) override {}
};

// Opening is a chain in which each handler starts the next step: resolve, connect, TLS if secure,
// WebSocket handshake, then reading and writing. Closing the socket does not remove handlers
// already pending, so those of the chain, the read and the write test for Closed before they go
// on.
template <bool secure>
class BeastChannel final : public ChannelCore {
    using Transport = std::conditional_t<secure, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

public:
    explicit BeastChannel(WebSocketUrl url) : url_(std::move(url)) {
        if constexpr (secure) {
            tls_.emplace(asio::ssl::context::tls_client);
            SSL_CTX_set_min_proto_version(tls_->native_handle(), TLS1_2_VERSION);
            beast::error_code ec;
            tls_->set_default_verify_paths(ec);  // the system's trusted authorities
            stream_ = std::make_unique<ws::stream<Transport>>(io_, *tls_);
        } else {
            stream_ = std::make_unique<ws::stream<Transport>>(io_);
        }
        stream_->binary(true);
        // A longer message makes the read fail, which ends the link through `ended`.
        stream_->read_message_max(online::kLargestChannelMessage);
        resolver_.async_resolve(url_.host, url_.port, [this](beast::error_code ec, tcp::resolver::results_type found) {
            if (state_ == State::Closed) return;
            if (ec) return fail(ec);
            // One deadline for the connection and the TLS handshake together, as it is lifted only
            // in `handshake`. The name lookup before it is not counted.
            tcp_().expires_after(kConnectTimeout);
            tcp_().async_connect(found, [this](beast::error_code ec, const tcp::endpoint&) { connected(ec); });
        });
    }

    // Sends what is queued, then says goodbye, each within its own time limit, so this can block
    // for about twice kCloseTimeout. A link not yet open is dropped at once.
    void close() override {
        if (state_ == State::Closed) return;
        if (state_ == State::Open) {
            runUntil([this] { return state_ != State::Open || (!writing_ && outgoing_.empty()); }, kCloseTimeout);
        }
        // Tested again because the handlers run above may have ended the link meanwhile.
        if (state_ == State::Open) {
            closing_ = true;
            stream_->async_close(ws::close_code::normal, [this](beast::error_code) { finish(); });
            runUntil([this] { return state_ == State::Closed; }, kCloseTimeout);
        }
        // Does nothing if the goodbye was completed; otherwise the time ran out and the socket is
        // closed without it.
        finish();
    }

private:
    // The TCP stream at the bottom, with or without TLS, so timeouts and closing are written once
    // for both.
    auto& tcp_() { return beast::get_lowest_layer(*stream_); }

    void connected(beast::error_code ec) {
        if (state_ == State::Closed) return;
        if (ec) {
            // Set only for a refused connection, so the caller can tell it from other failures.
            refused_ = ec == asio::error::connection_refused;
            return fail(ec);
        }
        if constexpr (secure) {
            SSL* ssl = stream_->next_layer().native_handle();
            // The name the server's certificate is chosen by (SNI), and the one it must bear.
            SSL_set_tlsext_host_name(ssl, url_.host.c_str());
            stream_->next_layer().set_verify_mode(asio::ssl::verify_peer);
            stream_->next_layer().set_verify_callback(
                [this, check = asio::ssl::host_name_verification(url_.host)](bool trusted,
                                                                             asio::ssl::verify_context& context) {
                    const bool named = check(trusted, context);
                    // The chain was good up to here and the name check turned it down. Remembered
                    // because OpenSSL reports both cases as the same failed verification, and
                    // `words` tells them apart.
                    if (trusted && !named) wrongName_ = true;
                    return named;
                });
            stream_->next_layer().async_handshake(asio::ssl::stream_base::client, [this](beast::error_code ec) {
                if (state_ == State::Closed) return;
                if (ec) return fail(ec);
                handshake();
            });
        } else {
            handshake();
        }
    }

    void handshake() {
        // From here the WebSocket keeps its own time for its handshake and its close.
        tcp_().expires_never();
        stream_->set_option(ws::stream_base::timeout::suggested(beast::role_type::client));
        stream_->set_option(ws::stream_base::decorator(
            [](ws::request_type& request) { request.set(beast::http::field::user_agent, "tarven"); }));
        stream_->async_handshake(response_, url_.hostHeader, url_.target, [this](beast::error_code ec) {
            if (state_ == State::Closed) return;
            if (ec) return fail(ec);
            // Must come before `startWrite`, which does nothing unless the state is Open; that
            // call sends what was queued while connecting.
            state_ = State::Open;
            news_ = true;
            read();
            startWrite();
        });
    }

    void read() {
        stream_->async_read(buffer_, [this](beast::error_code ec, std::size_t) {
            if (state_ == State::Closed) return;
            if (ec) return ended(ec);
            incomingBytes_ += buffer_.size();
            if (incomingBytes_ > online::kMostChannelBytes) {
                return overflow("the relay sent more than this machine takes in");
            }
            incoming_.push_back(beast::buffers_to_string(buffer_.data()));
            // Emptied before the next read, so the buffer holds one message at a time and its size
            // is that message's.
            buffer_.consume(buffer_.size());
            news_ = true;
            read();
        });
    }

    void startWrite() override {
        // A WebSocket stream allows one write at a time. Later messages wait, and each finished
        // write starts the next.
        if (writing_ || outgoing_.empty() || state_ != State::Open) return;
        writing_ = true;
        stream_->async_write(asio::buffer(outgoing_.front()), [this](beast::error_code ec, std::size_t) {
            writing_ = false;
            // `finish` has emptied the queue by then, so there would be no front message to
            // remove.
            if (state_ == State::Closed) return;
            if (ec) return ended(ec);
            outgoingBytes_ -= outgoing_.front().size();
            outgoing_.pop_front();
            startWrite();
        });
    }

    // The read or the write stopped: the server closed, or the connection broke.
    void ended(beast::error_code ec) {
        if (ec == ws::error::closed) {
            const ws::close_reason& reason = stream_->reason();
            // A normal close without a text leaves `why_` empty. Code 1001 without a text gives
            // "closed by the server (code 1001)"; a text from the server replaces that.
            if (!closing_ && (reason.code != ws::close_code::normal || !reason.reason.empty())) {
                why_ = reason.reason.empty() ? "closed by the server (code " + std::to_string(reason.code) + ")"
                                             : online::printableText(reason.reason.c_str());
            }
            return finish();
        }
        // After this end asked to close, a broken connection is just the end, not a failure to
        // report.
        if (closing_) return finish();
        fail(ec);
    }

    void fail(beast::error_code ec) {
        why_ = words(ec);
        finish();
    }

    void overflow(const std::string& why) override {
        if (state_ == State::Closed) return;
        why_ = why;
        finish();
    }

    // Every ending comes through here, and only the first call has an effect. Unsent messages are
    // discarded, received ones kept for `receive`. Cancelling and closing make the pending
    // operations end, and their handlers then find the state Closed.
    void finish() {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        news_ = true;
        outgoing_.clear();
        outgoingBytes_ = 0;
        resolver_.cancel();
        beast::error_code ignored;
        tcp_().socket().close(ignored);
    }

    std::string words(beast::error_code ec) {
        if (ec == asio::error::connection_refused) return "connection refused";
        if (ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again) {
            return "no host named " + url_.host;
        }
        if (ec == beast::error::timeout) return "no answer from " + url_.hostHeader;
        const bool http = ec.category() == beast::http::make_error_code(beast::http::error::bad_version).category();
        if (http || ec.category() == ws::make_error_code(ws::error::closed).category()) {
            // An answer cut off or too long has no status to tell, whatever the response says.
            if (!http && response_.result_int() != 0 &&
                response_.result() != beast::http::status::switching_protocols) {
                return "no WebSocket at " + url_.target + " (HTTP " + std::to_string(response_.result_int()) + ")";
            }
            return "no WebSocket at " + url_.target + " (" + lowerFirst(ec.message()) + ")";
        }
        if constexpr (secure) {
            if (ec.category() == asio::error::get_ssl_category() &&
                ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED) {
                if (wrongName_) return "the server's certificate is not for " + url_.host;
                const long result = SSL_get_verify_result(stream_->next_layer().native_handle());
                return "the server's certificate is not trusted (" +
                       std::string(X509_verify_cert_error_string(result)) + ")";
            }
        }
        return lowerFirst(ec.message());
    }

    WebSocketUrl url_;
    std::optional<asio::ssl::context> tls_;  // before the stream, which holds on to it
    tcp::resolver resolver_{io_};
    std::unique_ptr<ws::stream<Transport>> stream_;
    // Kept as a member because the handshake fills it in later, and `words` reads the HTTP status
    // from it.
    ws::response_type response_;
    beast::flat_buffer buffer_;
    bool wrongName_ = false;
};

}  // namespace

// Never returns null: a bad address also gives a channel, with the reason in `closedWhy`. The
// scheme is known only at run time, so it picks here between the two compiled variants.
std::unique_ptr<Channel> openWebSocket(const std::string& url) {
    std::optional<WebSocketUrl> parsed = parseWebSocketUrl(url);
    if (!parsed) return std::make_unique<ClosedChannel>("'" + url + "' is not a ws:// or wss:// address");
    if (parsed->secure) return std::make_unique<BeastChannel<true>>(std::move(*parsed));
    return std::make_unique<BeastChannel<false>>(std::move(*parsed));
}

online::ChannelOpener webSocketOpener() {
    return [](const std::string& url) { return openWebSocket(url); };
}

}  // namespace tarven::websocket
