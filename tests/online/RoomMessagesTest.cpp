/*
 * Checks the text and bytes a room depends on: messages written and read back, malformed bytes
 * refused, and typed codes, relay addresses and page links turned into their proper form or into
 * nothing. Each test walks a table of inputs through plain functions and shares no state with the
 * others, so a new case is a new row. The message tests rely on encode and decodeWire being exact
 * inverses, and the refusals start from bytes that encode made. A refusal is an empty optional
 * throughout, except for isPageAddress, which answers false.
 */
#include <gtest/gtest.h>

#include <string>

#include "stream/RoomCode.h"
#include "online/RoomLinks.h"
#include "stream/RoomMessages.h"

namespace tarven::online {
namespace {

TEST(RoomMessages, EveryMessageReadsBackAsItWasWrittenAndGamesMessagesPassThrough) {
    // Rejoin's optional fields appear absent, zero and large, since a zero that is present must
    // not read back as nothing. Seated appears with and without its last flag, so both the default
    // and a set value make the trip.
    const WireMessage messages[] = {
        RoomMessage(MakeRoom{kRoomProtocol, "tarven", 0xFEDCBA9876543210ull}),
        RoomMessage(JoinRoom{kRoomProtocol, "tarven", "ABCDEFG", Role::Guest}),
        RoomMessage(JoinRoom{kRoomProtocol, "tarven", "ABCDEFG", Role::Watcher}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", std::string(net::kTokenLength, 'a'), 123456, std::nullopt, std::nullopt}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", "t", 5, 0, std::nullopt}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", "t", 5, 1u << 20, std::nullopt}),
        RoomMessage(Rejoin{kRoomProtocol, "ABCDEFG", "t", 5, 3, std::uint64_t{0xfedcba9876543210}}),
        RoomMessage(Seated{Role::Maker, "ABCDEFG", "t", 5, 6, 7}),
        RoomMessage(Seated{Role::Watcher, "ABCDEFG", "", 5, 0, 1'000'000, true}),
        RoomMessage(Presence{true}),
        RoomMessage(Presence{false}),
        RoomMessage(RoomGone{RoomGone::Why::Full}),
        RoomMessage(RoomGone{RoomGone::Why::BadSeat}),
        RoomMessage(RoomGone{RoomGone::Why::Left}),
        RoomMessage(Alive{}),
        RoomMessage(Leave{}),
        net::Message(net::Polls{3, {{0, "a"}, {300, ""}}}),
        net::Message(net::Key{7, "4"}),
        net::Message(net::End{250}),
    };
    for (const WireMessage& message : messages) {
        const std::optional<WireMessage> back = decodeWire(encode(message));
        // Stops here on a failed decode, because the next line dereferences the result. It prints
        // the length, as the bytes themselves may be unprintable.
        ASSERT_TRUE(back) << encode(message).size();
        EXPECT_EQ(*back, message);
    }
}

TEST(RoomMessages, AnythingMalformedIsNoMessage) {
    // The cases below replace the last byte of these two: the page flag in Seated, the role in
    // JoinRoom. A field added at the end of either message would leave those cases testing
    // something else.
    const std::string seated = encode(RoomMessage(Seated{Role::Guest, "ABCDEFG", "t", 5, 6, 7}));
    const std::string join = encode(RoomMessage(JoinRoom{kRoomProtocol, "tarven", "ABCDEFG", Role::Guest}));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A literal here becomes a string only up to its first zero byte, so a case that needs one
    // must give its length. The last case is one kind byte and kLargestMessage more, one byte over
    // the limit.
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
        {"no such reason", "\x45\x0A"},
        {"a page neither served nor not", seated.substr(0, seated.size() - 1) + "\x02"},
        {"a Leave with more", "\x47x"},
        {"larger than any message", std::string(1, '\x04') + std::string(net::kLargestMessage, 'x')},
    };
    for (const Case& c : cases) EXPECT_FALSE(decodeWire(c.bytes)) << c.name;
}

TEST(RoomCodes, ACodeIsReadAsAPersonTypesIt) {
    struct Case {
        const char* typed;
        std::optional<std::string> code;
    };
    // Case, spaces and dashes are forgiven, and seven symbols must remain: the spaced digits leave
    // 2345678. A look-alike is refused rather than swapped for the symbol it resembles.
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
    // No path, a bare slash and the play path all give the same address, and a port stays as
    // written, even 443 under wss. Another scheme, a missing host, a user name or any other path
    // is refused.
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
}

// The link a maker gives: a page that serves the game, naming the relay when it is not
// the page's own; none where no page is known.
TEST(RoomLinks, LinkIsAPageThatServesTheGame) {
    struct Case {
        std::string url;
        bool relayServesPage;
        std::string page;
        std::optional<std::string> link;
    };
    // A given page wins even when the relay serves one; with none given, the relay's address is
    // used with ws turned into http and wss into https. The server is left out only when that same
    // turning yields the page's own origin, so a ws relay is named beside an https page on the
    // same host, as is one on another port. A page that already has a query is continued with an
    // ampersand.
    const Case cases[] = {
        {"ws://127.0.0.1:7437/play", true, "", "http://127.0.0.1:7437/?room=ABCDEFG"},
        {"wss://relay.example/play", true, "", "https://relay.example/?room=ABCDEFG"},
        {"ws://127.0.0.1:7437/play", false, "", std::nullopt},
        {"wss://relay.example/play", false, "https://relay.example/", "https://relay.example/?room=ABCDEFG"},
        {"wss://relay.example/play", true, "https://games.example/tarven/",
         "https://games.example/tarven/?room=ABCDEFG&server=wss://relay.example"},
        {"ws://relay.example/play", false, "https://relay.example/", "https://relay.example/?room=ABCDEFG&server=ws://relay.example"},
        {"ws://10.0.0.2:7437/play", false, "http://10.0.0.2:8000/?players=none",
         "http://10.0.0.2:8000/?players=none&room=ABCDEFG&server=ws://10.0.0.2:7437"},
    };
    for (const Case& c : cases) EXPECT_EQ(roomLink(c.url, "ABCDEFG", c.relayServesPage, c.page), c.link) << c.url << " " << c.page;
    for (const std::string page : {"https://games.example/tarven/", "http://10.0.0.2:8000"}) EXPECT_TRUE(isPageAddress(page));
    // A fragment is refused because a query added after it would become part of the fragment and
    // never be read as the room.
    for (const std::string page : {"", "games.example", "ftp://x", "https://", "https:///x", "https://a b", "https://x/#y"}) {
        EXPECT_FALSE(isPageAddress(page)) << page;
    }
}

}  // namespace
}  // namespace tarven::online
