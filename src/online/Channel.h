#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarven::online {

// What a channel keeps unread, or unsent, at most: a relay that sends faster than this
// machine takes it in, or that stops reading, has its link closed rather than grow it.
constexpr std::size_t kMostChannelBytes = 8u << 20;
// The longest message a channel takes: a room's messages are a few kilobytes, and a kept
// game's catch-up comes in chunks of them.
constexpr std::size_t kLargestChannelMessage = 1u << 20;

// One WebSocket connection to a relay, binary messages both ways, whatever makes it: a
// library on the desktop, the browser in the page. Nothing blocks but `service`.
class Channel {
public:
    virtual ~Channel() = default;
    enum class State { Connecting, Open, Closed };
    virtual State state() const = 0;
    // Takes in what arrived and sends what waits, waiting up to `milliseconds` for the
    // first news.
    virtual void service(int milliseconds) = 0;
    // The next message that arrived, if any; each once.
    virtual std::optional<std::string> receive() = 0;
    // Queued while connecting; lost once closed.
    virtual void send(std::string bytes) = 0;
    // Closes cleanly, after what was sent (briefly).
    virtual void close() = 0;
    // Once closed: why, in words ("connection refused"); empty for a clean close.
    virtual std::string closedWhy() const = 0;
    // Closed because nobody listens there at all (the relay is not running), as opposed to
    // a link that failed on the way: a machine stops trying at once.
    virtual bool refused() const { return false; }
};

// Opens a new connection to `url` ("ws://host:port/play", "wss://…").
using ChannelOpener = std::function<std::unique_ptr<Channel>(const std::string& url)>;

}  // namespace tarven::online
