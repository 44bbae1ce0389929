#include <gtest/gtest.h>

#include <string>

#include "stream/RoomCode.h"
#include "online/RoomLinks.h"
#include "stream/RoomMessages.h"

namespace tarven::online {
namespace {

TEST(RoomMessages, EveryMessageReadsBackAsItWasWrittenAndGamesMessagesPassThrough) {
    const WireMessage messages[] = {
        RoomMessage(MakeRoom{kRoomProtocol, "tarven", 0xFEDCBA9876543210ull}),
        RoomMessage(JoinRoom{kRoomProtocol, "tarven", "ABCDEFG", Role::Guest}),
        RoomMessage(JoinRoom{kRoomProtocol, "tarven", "ABCDEFG", Role::Watcher}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", std::string(net::kTokenLength, 'a'), 123456, std::nullopt, std::nullopt}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", "t", 5, 0, std::nullopt}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", "t", 5, 1u << 20, std::nullopt}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", "t", 5, 3, std::uint64_t{0xfedcba9876543210}}),
        RoomMessage(Seated{Role::Maker, "ABCDEFG", "t", 5, 6, 7}),
        RoomMessage(Seated{Role::Watcher, "ABCDEFG", "", 5, 0, 1'000'000}),
        RoomMessage(Presence{true}),
        RoomMessage(Presence{false}),
        RoomMessage(RoomGone{RoomGone::Why::Full}),
        RoomMessage(RoomGone{RoomGone::Why::BadSeat}),
        RoomMessage(Alive{}),
        net::Message(net::Polls{3, {{0, "a"}, {300, ""}}}),
        net::Message(net::Key{7, "4"}),
        net::Message(net::End{250}),
    };
    for (const WireMessage& message : messages) {
        const std::optional<WireMessage> back = decodeWire(encode(message));
        ASSERT_TRUE(back) << encode(message).size();
        EXPECT_EQ(*back, message);
    }
}

TEST(RoomMessages, AnythingMalformedIsNoMessage) {
    const std::string seated = encode(RoomMessage(Seated{Role::Guest, "ABCDEFG", "t", 5, 6, 7}));
    const std::string join = encode(RoomMessage(JoinRoom{kRoomProtocol, "tarven", "ABCDEFG", Role::Guest}));
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"an unknown room kind", "\x4F"},
        {"an unknown game kind", "\x09\x01"},
        {"cut short", seated.substr(0, seated.size() - 1)},
        {"too long", seated + "x"},
        {"an Alive with more", "\x46x"},
        {"no such role", join.substr(0, join.size() - 1) + "\x04"},
        {"joining as the maker", join.substr(0, join.size() - 1) + "\x01"},
        {"presence neither", "\x44\x02"},
        {"no such reason", "\x45\x09"},
        {"larger than any message", std::string(1, '\x04') + std::string(net::kLargestMessage, 'x')},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeWire(c.bytes)) << c.name;
}

TEST(RoomCodes, ACodeIsReadAsAPersonTypesIt) {
    struct Case {
        const char* typed;
        std::optional<std::string> code;
    };
    const Case cases[] = {
        {"ABCDEFG", "ABCDEFG"},
        {"abc-defg", "ABCDEFG"},
        {" 23 45 678 ", "2345678"},
        {"ABCDEF", std::nullopt},    // short
        {"ABCDEFGH", std::nullopt},  // long
        {"ABCDEF0", std::nullopt},   // look-alikes are never in a code
        {"ABCDEFI", std::nullopt},
        {"ABC/EFG", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseRoomCode(c.typed), c.code) << c.typed;
    EXPECT_EQ(kCodeAlphabet.size(), 32u);  // five bits a symbol: 35 bits a code
}

TEST(RoomLinks, TheRelaysAddressesAreReadAndTheLinkIsItsPage) {
    struct Case {
        const char* server;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:7437", "ws://127.0.0.1:7437/play"},
        {"ws://relay.example/", "ws://relay.example/play"},
        {"wss://relay.example:443/play", "wss://relay.example:443/play"},
        {"ws://[::1]:7437", "ws://[::1]:7437/play"},
        {"http://relay.example", std::nullopt},
        {"ws://", std::nullopt},
        {"ws://relay.example/other", std::nullopt},
        {"ws://user@relay.example", std::nullopt},
        {"relay.example:7437", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(playUrl(c.server), c.url) << c.server;
    EXPECT_EQ(roomLink("ws://127.0.0.1:7437/play", "ABCDEFG"), "http://127.0.0.1:7437/?room=ABCDEFG");
    EXPECT_EQ(roomLink("wss://relay.example/play", "ABCDEFG"), "https://relay.example/?room=ABCDEFG");
}

}  // namespace
}  // namespace tarven::online
