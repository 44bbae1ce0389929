#include "web/WebChannel.h"

#include <emscripten.h>
#include <emscripten/websocket.h>

#include <deque>
#include <utility>

#include "stream/RoomMessages.h"
#include "web/WebPage.h"

namespace tarven {

namespace {

// A connection that closes this soon after it was asked for, never open, while the browser
// says it is online, found nobody listening: a network that is down fails as fast, but
// then the browser says it is offline, and the link keeps trying.
constexpr double kRefusedWithinMs = 5000.0;
// How messages that arrive wake the game: see wakeForMessages.
constexpr double kWakesApartMs = 1.0;
constexpr std::size_t kWakeEveryMessages = 256;

bool browserOnline() { return EM_ASM_INT({ return navigator.onLine === false ? 0 : 1; }) != 0; }

class WebChannel final : public online::Channel {
public:
    explicit WebChannel(const std::string& url) : started_(emscripten_get_now()) {
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = url.c_str();
        attributes.createOnMainThread = EM_TRUE;
        const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
        if (socket <= 0) {
            // The browser took no such address ("ws://" spelt wrong, a port out of range).
            closeWith("the browser cannot open " + url);
            return;
        }
        socket_ = socket;
        emscripten_websocket_set_onopen_callback(socket_, this, onOpen);
        emscripten_websocket_set_onmessage_callback(socket_, this, onMessage);
        emscripten_websocket_set_onerror_callback(socket_, this, onError);
        emscripten_websocket_set_onclose_callback(socket_, this, onClose);
    }

    ~WebChannel() override {
        if (socket_ > 0) {
            if (state_ != State::Closed) emscripten_websocket_close(socket_, 1000, nullptr);
            // The browser's callbacks go with it: none reaches this object once it is gone.
            emscripten_websocket_delete(socket_);
        }
    }

    WebChannel(const WebChannel&) = delete;
    WebChannel& operator=(const WebChannel&) = delete;

    State state() const override { return state_; }

    void service(int milliseconds) override {
        // With messages waiting, no sleep: only the browser's turn, if the game kept it
        // from one for long (a relay that floods the page).
        if (milliseconds > 0 && state_ != State::Closed) {
            WebPage::instance().sleep(incoming_.empty() ? static_cast<double>(milliseconds) : 0.0);
        }
    }

    std::optional<std::string> receive() override {
        if (incoming_.empty()) return std::nullopt;
        std::string message = std::move(incoming_.front());
        incoming_.pop_front();
        incomingBytes_ -= message.size();
        return message;
    }

    void send(std::string bytes) override {
        if (state_ == State::Connecting) {
            waiting_.push_back(std::move(bytes));
        } else if (state_ == State::Open) {
            sendNow(bytes);
        }
    }

    void close() override {
        if (state_ == State::Closed) return;
        waiting_.clear();
        // The browser sends what it holds before the close (a WebSocket's close is lazy
        // about writing); nothing needs to wait here.
        if (socket_ > 0) emscripten_websocket_close(socket_, 1000, nullptr);
        state_ = State::Closed;
    }

    std::string closedWhy() const override { return why_; }
    bool refused() const override { return refused_; }
    bool overflowed() const override { return overflowed_; }

private:
    void sendNow(std::string& bytes) {
        unsigned long long unsent = 0;
        if (emscripten_websocket_get_buffered_amount(socket_, &unsent) == EMSCRIPTEN_RESULT_SUCCESS &&
            unsent > online::kMostChannelBytes) {
            emscripten_websocket_close(socket_, 1000, nullptr);
            overflowed_ = true;
            return closeWith("the relay stopped reading what this machine sends");
        }
        if (emscripten_websocket_send_binary(socket_, bytes.data(), static_cast<std::uint32_t>(bytes.size())) !=
            EMSCRIPTEN_RESULT_SUCCESS) {
            closeWith("the browser could not send on the connection");
        }
    }

    void closeWith(std::string why) {
        if (state_ == State::Closed) return;
        state_ = State::Closed;
        why_ = std::move(why);
        waiting_.clear();
        WebPage::instance().news();
    }

    // The first message waiting wakes the game, at most once a millisecond: a wake a
    // message (a resumed game each time) would let a relay's flood of small ones take the
    // page's every turn. A burst is taken in batches; one that grows wakes it again, as the
    // browser's timers wait behind such a flood.
    void wakeForMessages() {
        const double now = emscripten_get_now();
        if ((incoming_.size() == 1 && now - wokenAt_ >= kWakesApartMs) || incoming_.size() % kWakeEveryMessages == 0) {
            wokenAt_ = now;
            WebPage::instance().news();
        }
    }

    static WebChannel& of(void* self) { return *static_cast<WebChannel*>(self); }

    static EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* self) {
        WebChannel& channel = of(self);
        if (channel.state_ != State::Connecting) return EM_TRUE;
        channel.state_ = State::Open;
        channel.opened_ = true;
        std::deque<std::string> waiting = std::move(channel.waiting_);
        for (std::string& bytes : waiting) channel.sendNow(bytes);
        WebPage::instance().news();
        return EM_TRUE;
    }

    static EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* event, void* self) {
        WebChannel& channel = of(self);
        if (channel.state_ != State::Open) return EM_TRUE;
        // The relay speaks in binary messages only: a text message is none of its, and the
        // reader finds it malformed.
        channel.incomingBytes_ += event->numBytes;
        if (event->numBytes > online::kLargestChannelMessage || channel.incomingBytes_ > online::kMostChannelBytes ||
            channel.incoming_.size() >= online::kMostChannelMessages) {
            // A page may close with 1000 or 3000-4999 only: the browser throws at any other
            // code (1009, too big, among them) and leaves the link open.
            emscripten_websocket_close(channel.socket_, 1000, nullptr);
            channel.overflowed_ = true;
            channel.closeWith("the relay sent more than this machine takes in");
            return EM_TRUE;
        }
        channel.incoming_.emplace_back(reinterpret_cast<const char*>(event->data), event->numBytes);
        channel.wakeForMessages();
        return EM_TRUE;
    }

    // The browser tells no more of an error than that there was one; the close after it
    // says the rest.
    static EM_BOOL onError(int, const EmscriptenWebSocketErrorEvent*, void* self) {
        of(self).errored_ = true;
        return EM_TRUE;
    }

    static EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* event, void* self) {
        WebChannel& channel = of(self);
        if (channel.state_ == State::Closed) return EM_TRUE;
        std::string why;
        if (!channel.opened_) {
            channel.refused_ = browserOnline() && emscripten_get_now() - channel.started_ < kRefusedWithinMs;
            why = channel.refused_ ? "connection refused" : "could not connect";
        } else if (event->reason[0] != '\0') {
            why = online::printableText(event->reason);
        } else if (!event->wasClean || channel.errored_) {
            why = "the connection was cut off";
        }
        channel.closeWith(std::move(why));
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    State state_ = State::Connecting;
    double started_;
    double wokenAt_ = 0.0;
    bool opened_ = false;
    bool errored_ = false;
    bool refused_ = false;
    bool overflowed_ = false;
    std::string why_;
    std::deque<std::string> incoming_;
    std::size_t incomingBytes_ = 0;
    std::deque<std::string> waiting_;  // sent while connecting
};

}  // namespace

std::unique_ptr<online::Channel> openWebChannel(const std::string& url) { return std::make_unique<WebChannel>(url); }

online::ChannelOpener webChannels() { return openWebChannel; }

}  // namespace tarven
