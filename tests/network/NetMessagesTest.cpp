/*
 * Checks the byte form of the network messages from both directions: what encode writes, decode
 * must give back equal, and bytes that break the form must give an empty optional instead of a
 * partly filled message. Most malformed cases are built by cutting or extending the bytes of a
 * good message, so a change to the encoding also moves the places where they are cut. The last
 * test does the same for addresses typed as host and port.
 */
#include <gtest/gtest.h>

#include <string>

#include "stream/NetMessages.h"
#include "network/EnetLink.h"

namespace tarven::net {
namespace {

TEST(NetMessages, EveryMessageReadsBackAsItWasWritten) {
    // Keys are bytes, not text: the ones that begin with a zero byte are given with their length,
    // since a string made from the literal alone would stop at that zero.
    const Message messages[] = {
        Hello{kProtocolVersion, "1.0", {}, 0},
        Hello{kProtocolVersion, "1.0", std::string(kTokenLength, 'f'), 1'000'000},
        // Another version's hello is read as far as every version's goes, to refuse it.
        Hello{kProtocolVersion + 1, "9.0", {}, 0},
        Welcome{kProtocolVersion, 0xFEDCBA9876543210ull, "0123456789abcdef0123456789abcdef", 12},
        Refuse{Refuse::Why::Version, 7},
        Refuse{Refuse::Why::Full, 1},
        Polls{3, {{0, "a"}, {300, std::string("\0H", 2)}, {1'000'000'000'000ull, ""}}},
        Check{123456789, 0x0123456789ABCDEFull},
        End{250},
        Key{0, std::string("\0\xA1", 2)},
        Key{1u << 20, "4"},
        Desync{99},
    };
    for (const Message& message : messages) {
        // The index printed on failure is that of the message's type in the variant, not its place
        // in this array, so both Hellos of this version print the same number.
        const std::optional<Message> back = decode(encode(message));
        ASSERT_TRUE(back) << message.index();
        EXPECT_EQ(*back, message) << message.index();
    }
    // A frame's polls cost a few bytes: the first poll's number, a count and the key.
    EXPECT_EQ(encode(Polls{100'000, {{3, "a"}}}).size(), 7u);
    // One byte of kind, three for 100'000 (17 bits at seven a byte), one for the count 4 and one
    // for the key's length 0 make 6; the key "a" above adds the seventh.
    EXPECT_EQ(encode(Polls{100'000, {{4, ""}}}).size(), 6u);
}

TEST(NetMessages, AHelloOfAnotherVersionIsReadOnlyAsFarAsItsVersionAndProgram) {
    const std::string later = encode(Hello{kProtocolVersion + 1, "9.0", {}, 0}) + "whatever it says next";
    EXPECT_EQ(decode(later), Message(Hello{kProtocolVersion + 1, "9.0", {}, 0}));
    // This version's says all of it.
    const std::string own = encode(Hello{kProtocolVersion, "1.0", "t", 5});
    // A hello of this version must end exactly where its fields do: one byte less or one more and
    // it is refused, while the later version's extra text above is passed over.
    EXPECT_FALSE(decode(own.substr(0, own.size() - 1)));
    EXPECT_FALSE(decode(own + "x"));
}

TEST(NetMessages, AnythingMalformedIsNoMessage) {
    const std::string polls = encode(Polls{1, {{5, "a"}}});  // kind, from, then the runs
    // The kind and the number 1 take one byte each, so the cases below can put runs of their own
    // after these two bytes.
    const std::string head = polls.substr(0, 2);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The too long token and key carry as many bytes as their length bytes claim (0x21 is 33, 0x11
    // is 17), so it is the length that is refused and not a missing end. The literal "ab" stands
    // apart because a and b are hex digits and would be read into the \x05 escape.
    const Case cases[] = {
        {"empty", ""},
        {"unknown kind", "\x09\x01"},
        {"kind zero", std::string(1, '\0')},
        {"short welcome", encode(Welcome{kProtocolVersion, 5, "t", 0}).substr(0, 11)},
        {"long welcome", encode(Welcome{kProtocolVersion, 5, "t", 0}) + "x"},
        {"a token too long", encode(Welcome{kProtocolVersion, 5, {}, 0}).substr(0, 11) + "\x21" + std::string(33, 't')},
        {"a hello cut short", encode(Hello{kProtocolVersion, "1.0", "t", 5}).substr(0, 8)},
        {"refusal for no reason", std::string("\x03\x07\x01\x00", 4)},
        {"polls without polls", head},
        {"a poll cut short", polls.substr(0, polls.size() - 1)},
        {"a run of nothing", head + std::string("\x00\x00", 2)},
        {"a key too long", head + "\x01\x11" + std::string(17, 'k')},
        {"a key longer than the message", head + "\x01\x05" + "ab"},
        {"a count past any game", head + "\xff\xff\xff\xff\xff\xff\xff\xff\x7f\x00"},
        {"a count that never ends", head + std::string(11, '\xff')},
        {"an empty key", std::string("\x07\x00\x00", 3)},
        {"oversized", std::string(1, '\x04') + std::string(kLargestMessage, '\x01')},
    };
    for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes)) << c.name;
}

TEST(NetAddress, HostAndPort) {
    EXPECT_EQ(parseAddress("example.org")->port, kDefaultPort);
    EXPECT_EQ(parseAddress("10.0.0.2:9000")->host, "10.0.0.2");
    EXPECT_EQ(parseAddress("10.0.0.2:9000")->port, 9000);
    // A port must be a whole number from 1 to 65535 with nothing after it, and a colon needs text
    // on both sides; only an address without a colon gets the default port.
    for (const char* bad : {"", ":9000", "host:", "host:0", "host:65536", "host:12x", "host:-1"}) {
        EXPECT_FALSE(parseAddress(bad)) << bad;
    }
}

}  // namespace
}  // namespace tarven::net
