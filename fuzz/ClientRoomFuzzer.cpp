// libFuzzer target: the input is what a hostile relay sends a machine's link, message by
// message (each a byte of length, then its bytes), to a guest, a watcher or a maker (the
// first byte says). Whatever comes, the link keeps what waits for its game bounded, and
// what it would tell its player (why it left) is printable.
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "online/RoomLinks.h"
#include "stream/RoomMessages.h"

namespace {

using namespace tarven::online;

class ScriptedRelay final : public Channel {
public:
    explicit ScriptedRelay(std::deque<std::string> script) : script_(std::move(script)) {}
    State state() const override { return closed_ || script_.empty() ? State::Closed : State::Open; }
    void service(int) override {}
    std::optional<std::string> receive() override {
        if (closed_ || script_.empty()) return std::nullopt;
        std::string bytes = std::move(script_.front());
        script_.pop_front();
        return bytes;
    }
    void send(std::string) override {}
    void close() override { closed_ = true; }
    std::string closedWhy() const override { return ""; }

private:
    std::deque<std::string> script_;
    bool closed_ = false;
};

bool printable(const std::string& text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int role = data[0] % 3;
    std::deque<std::string> script;
    for (std::size_t at = 1; at < size;) {
        const std::size_t length = data[at++];
        script.emplace_back(reinterpret_cast<const char*>(data + at), std::min(length, size - at));
        at += length;
    }
    std::deque<std::string> second = script;  // the same again, to the connection after a drop
    int opened = 0;
    ChannelOpener opener = [&](const std::string&) -> std::unique_ptr<Channel> {
        return std::make_unique<ScriptedRelay>(opened++ == 0 ? script : second);
    };
    RoomTimes times;
    times.answerSeconds = 0.001;
    times.retryEverySeconds = 0;
    RoomError error;
    auto check = [&](auto& link) {
        for (int i = 0; i < 4; ++i) {
            link.service(0);
            if (link.incoming.size() > 10000) std::abort();
        }
        if (const auto gone = link.gone(); gone && !printable(*gone)) std::abort();
        if (!printable(link.peerName())) std::abort();
    };
    if (role == 0) {
        if (auto link = RoomHostLink::make(opener, "ws://relay/play", 1, error, times)) check(*link);
    } else {
        if (auto link = RoomGuestLink::join(opener, "ws://relay/play", "K7M3PQX", role == 1 ? Role::Guest : Role::Watcher,
                                            error, times)) {
            check(*link);
        }
    }
    if (!printable(error.words)) std::abort();
    return 0;
}
