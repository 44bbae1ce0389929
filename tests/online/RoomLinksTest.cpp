#include "online/RoomLinks.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "netplay/NetLink.h"
#include "stream/RoomMessages.h"
#include "stream/StreamCuts.h"

namespace tarven::online {
namespace {

// A relay that keeps one room's stream and gives its maker's seat back, as the protocol
// says: Seated with the polls it keeps, then the stream from what the maker holds.
class KeptRoomChannel final : public Channel {
public:
    explicit KeptRoomChannel(const Recording& stream) : stream_(stream) {}
    State state() const override { return State::Open; }
    void service(int) override {}
    std::optional<std::string> receive() override {
        if (out_.empty()) return std::nullopt;
        std::string bytes = std::move(out_.front());
        out_.pop_front();
        return bytes;
    }
    void send(std::string bytes) override {
        const std::optional<WireMessage> message = decodeWire(bytes);
        ASSERT_TRUE(message);
        const auto* room = std::get_if<RoomMessage>(&*message);
        const auto* rejoin = room ? std::get_if<Rejoin>(room) : nullptr;
        if (!rejoin) return;
        out_.push_back(encode(RoomMessage(Seated{Role::Maker, rejoin->code, rejoin->token, stream_.seed, 3, stream_.polls()})));
        for (const net::Polls& polls : net::pollsFrom(stream_, rejoin->holds)) out_.push_back(encode(WireMessage(net::Message(polls))));
        out_.push_back(encode(RoomMessage(Presence{true})));
    }
    void close() override {}
    std::string closedWhy() const override { return ""; }

private:
    const Recording& stream_;
    std::deque<std::string> out_;
};

// A page reloaded takes its maker's seat back with nothing of the game: what the room
// kept comes back whole, the game to be played again from it.
TEST(RoomHostLink, TakenBackGetsTheRoomsWholeStream) {
    Recording stream;
    stream.seed = 99;
    for (int i = 0; i < 700; ++i) stream.add({static_cast<std::uint64_t>(i % 7), i % 3 == 0 ? "w" : "8"});
    RoomError error;
    const auto link = RoomHostLink::rejoin([&stream](const std::string&) { return std::make_unique<KeptRoomChannel>(stream); },
                                           {"ws://relay:7437/play", "ABCDEFG", "token", Role::Maker}, error);
    ASSERT_TRUE(link) << error.words;
    EXPECT_EQ(link->seed(), 99u);
    EXPECT_EQ(link->resumedStream().polls(), stream.polls());
    EXPECT_TRUE(link->resumedStream() == stream) << "the same polls, and the same keys in them";
}

// A relay that refuses whatever is asked of it, with one reason.
class RefusingChannel final : public Channel {
public:
    explicit RefusingChannel(RoomGone::Why why) : why_(why) {}
    State state() const override { return State::Open; }
    void service(int) override {}
    std::optional<std::string> receive() override { return std::exchange(out_, std::nullopt); }
    void send(std::string) override { out_ = encode(RoomMessage(RoomGone{why_})); }
    void close() override {}
    std::string closedWhy() const override { return ""; }

private:
    RoomGone::Why why_;
    std::optional<std::string> out_;
};

// A refused link says why in words for the player and as the relay's reason, which is what
// a main decides on (whether a seat kept is gone, or the relay only out of reach).
TEST(RoomLinks, ARefusalCarriesTheRelaysReasonBesideItsWords) {
    using Why = RoomGone::Why;
    for (const Why why : {Why::NoSuchRoom, Why::Full, Why::BadSeat, Why::Version}) {
        SCOPED_TRACE(whyInWords(why));
        const ChannelOpener refusing = [why](const std::string&) { return std::make_unique<RefusingChannel>(why); };
        RoomError joined;
        EXPECT_FALSE(RoomGuestLink::join(refusing, "ws://relay/play", "ABCDEFG", Role::Guest, joined));
        EXPECT_EQ(joined.gone, why);
        EXPECT_EQ(joined.words, whyInWords(why));
        RoomError rejoined;
        EXPECT_FALSE(RoomHostLink::rejoin(refusing, {"ws://relay/play", "ABCDEFG", "token", Role::Maker}, rejoined));
        EXPECT_EQ(rejoined.gone, why);
    }
    // Out of reach, the relay said nothing.
    RoomError unreachable;
    EXPECT_FALSE(RoomHostLink::make([](const std::string&) { return nullptr; }, "ws://relay/play", 1, unreachable));
    EXPECT_EQ(unreachable.gone, std::nullopt);
    EXPECT_FALSE(unreachable.words.empty());
}

}  // namespace
}  // namespace tarven::online
