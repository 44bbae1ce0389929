// A relay that lies, in the machine's own process: whatever it sends, a machine's link
// keeps what waits for its game bounded, believes no count a game cannot have made, and
// leaves the room with a line it may print.
#include "online/RoomLinks.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "stream/RoomMessages.h"
#include "platform/SteadyClock.h"

namespace tarven::online {
namespace {

std::string wire(RoomMessage message) { return encode(WireMessage(std::move(message))); }
std::string wire(net::Message message) { return encode(WireMessage(std::move(message))); }

// Answers the first message with `seat`, then hands the machine whatever `more` makes
// each time it looks, as fast as it takes it.
class LyingChannel final : public Channel {
public:
    using More = std::function<std::deque<std::string>()>;
    LyingChannel(std::string seat, More more) : seat_(std::move(seat)), more_(std::move(more)) {}
    State state() const override { return closed_ ? State::Closed : State::Open; }
    void service(int) override {}
    std::optional<std::string> receive() override {
        if (closed_) return std::nullopt;
        if (out_.empty() && seated_ && more_) out_ = more_();
        if (out_.empty()) return std::nullopt;
        std::string bytes = std::move(out_.front());
        out_.pop_front();
        return bytes;
    }
    void send(std::string) override {
        if (!seated_) {
            seated_ = true;
            out_.push_back(seat_);
            out_.push_back(wire(Presence{true}));
        }
    }
    void close() override { closed_ = true; }
    std::string closedWhy() const override { return ""; }

private:
    std::string seat_;
    More more_;
    std::deque<std::string> out_;
    bool seated_ = false;
    bool closed_ = false;
};

ChannelOpener lying(std::string seat, LyingChannel::More more = {}) {
    return [seat, more](const std::string&) { return std::make_unique<LyingChannel>(seat, more); };
}

bool printable(const std::string& text) {
    for (const char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return !text.empty();
}

// Services the link for up to `seconds` as a game would, taking in what comes: the most
// that ever waited for the game.
template <typename Link>
std::size_t serviced(Link& link, double seconds) {
    std::size_t most = 0;
    const double until = steadySeconds() + seconds;
    while (steadySeconds() < until && !link.gone()) {
        link.service(0);
        most = std::max(most, link.incoming.size());
        link.incoming.clear();
    }
    return most;
}

const std::string kCode = "K7M3PQX";

TEST(HostileRelay, ASeatThatCannotBeIsRefusedWithAPrintableLine) {
    const std::vector<std::pair<const char*, std::string>> seats = {
        {"a code that clears the screen", wire(Seated{Role::Watcher, "\x1b[2J", "", 1, 0, 0})},
        {"a code of the wrong alphabet", wire(Seated{Role::Watcher, "ABCDEF0", "", 1, 0, 0})},
        {"another room's code", wire(Seated{Role::Watcher, "ABCDEFG", "", 1, 0, 0})},
        {"a token that sets the title", wire(Seated{Role::Guest, kCode, "\x1b]0;owned\x07", 1, 0, 0})},
        {"a billion billion polls kept", wire(Seated{Role::Watcher, kCode, "", 1, 0, 999'999'999'999'999ull})},
    };
    for (const auto& [what, seat] : seats) {
        SCOPED_TRACE(what);
        RoomError error;
        const auto link = RoomGuestLink::join(lying(seat), "ws://relay/play", kCode, Role::Watcher, error);
        EXPECT_FALSE(link);
        EXPECT_TRUE(printable(error.words)) << error.words;
        EXPECT_NE(error.words.find("left the room"), std::string::npos) << error.words;
        EXPECT_EQ(error.gone, std::nullopt) << "the relay said no reason: the machine left";
    }
}

TEST(HostileRelay, AStreamOrKeysFasterThanAGameMakesThemLeaveTheRoomWithWhatWaitsBounded) {
    struct Case {
        const char* what;
        Role role;
        LyingChannel::More more;
        const char* says;
    };
    auto polls = [](std::uint64_t each) {
        return [each, from = std::uint64_t{0}]() mutable {
            std::deque<std::string> batch;
            for (int i = 0; i < 100; ++i) {
                batch.push_back(wire(net::Polls{from, {{each - 1, "a"}}}));
                from += each;
            }
            return batch;
        };
    };
    const std::vector<Case> cases = {
        {"a trillion polls at once", Role::Watcher, polls(1'000'000'000'000ull), "more of the game than has been played"},
        {"polls as fast as the machine takes them", Role::Guest, polls(7), "more of the game than has been played"},
        {"keys as fast as the maker takes them", Role::Maker,
         [number = std::uint64_t{0}]() mutable {
             std::deque<std::string> batch;
             for (int i = 0; i < 100; ++i) batch.push_back(wire(net::Key{number++, "4"}));
             return batch;
         },
         "more keys than a player presses"},
        {"repeated checks, endlessly", Role::Guest,
         [] { return std::deque<std::string>(100, wire(net::Check{0, 1})); }, "more than the game takes in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Refused at once, as the seat is given, or later, as the game goes.
        RoomError error;
        std::size_t most = 0;
        std::optional<std::string> gone;
        bool distrusted = false;  // so its game stops at once, rather than play out what came
        if (c.role == Role::Maker) {
            auto link = RoomHostLink::make(lying(wire(Seated{Role::Maker, kCode, "token", 1, 0, 0}), c.more),
                                           "ws://relay/play", 1, error);
            if (link) {
                most = serviced(*link, 15);
                gone = link->gone();
                distrusted = link->distrusted();
            }
        } else {
            auto link = RoomGuestLink::join(lying(wire(Seated{c.role, kCode, "", 1, 0, 0}), c.more), "ws://relay/play",
                                            kCode, c.role, error);
            if (link) {
                // Nobody takes its messages: they wait, to a bound.
                const double until = steadySeconds() + 15;
                while (steadySeconds() < until && !link->gone()) link->service(0);
                most = link->incoming.size();
                gone = link->gone();
                distrusted = link->distrusted();
            }
        }
        if (!gone && !error.words.empty()) gone = error.words;
        ASSERT_TRUE(gone) << "the machine went on believing the relay";
        EXPECT_NE(gone->find(c.says), std::string::npos) << *gone;
        EXPECT_TRUE(printable(*gone));
        EXPECT_TRUE(distrusted || !error.words.empty());
        EXPECT_LE(most, 10000u);
    }
}

}  // namespace
}  // namespace tarven::online
