#include <gtest/gtest.h>

#include <string>

#include "network/NetMessages.h"
#include "network/NetSession.h"

namespace tarven::net {
namespace {

TEST(NetMessages, EveryMessageReadsBackAsItWasWritten) {
    const Message messages[] = {
        Hello{1, "1.0"},
        Welcome{1, 0xFEDCBA9876543210ull},
        Refuse{Refuse::Why::Version, 7},
        Refuse{Refuse::Why::Full, 1},
        Polls{3, {{0, "a"}, {300, std::string("\0H", 2)}, {1'000'000'000'000ull, ""}}},
        Check{123456789, 0x0123456789ABCDEFull},
        End{250},
        Key{std::string("\0\xA1", 2)},
        Desync{99},
    };
    for (const Message& message : messages) {
        const std::optional<Message> back = decode(encode(message));
        ASSERT_TRUE(back) << message.index();
        EXPECT_EQ(*back, message) << message.index();
    }
    // A key costs a few bytes: the batch number, a count and the key.
    EXPECT_EQ(encode(Polls{1, {{12, "a"}}}).size(), 8u);
}

TEST(NetMessages, AnythingMalformedIsNoMessage) {
    const std::string polls = encode(Polls{1, {{5, "a"}}});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", ""},
        {"unknown kind", "\x09\x01"},
        {"kind zero", std::string(1, '\0')},
        {"short welcome", encode(Welcome{1, 5}).substr(0, 5)},
        {"long welcome", encode(Welcome{1, 5}) + "x"},
        {"refusal for no reason", std::string("\x03\x07\x01\x00", 4)},
        {"polls without polls", polls.substr(0, 5)},
        {"a poll cut short", polls.substr(0, polls.size() - 1)},
        {"a run of nothing", polls.substr(0, 5) + std::string("\x00\x00", 2)},
        {"a key too long", polls.substr(0, 5) + "\x01\x11" + std::string(17, 'k')},
        {"a key longer than the message", polls.substr(0, 5) + "\x01\x05" + "ab"},
        {"a count past any game", polls.substr(0, 5) + "\xff\xff\xff\xff\xff\xff\xff\xff\x7f\x00"},
        {"a count that never ends", polls.substr(0, 5) + std::string(11, '\xff')},
        {"an empty key", std::string("\x07\x00", 2)},
        {"oversized", std::string(1, '\x04') + std::string(kLargestMessage, '\x01')},
    };
    for (const Case& c : cases) EXPECT_FALSE(decode(c.bytes)) << c.name;
}

TEST(NetAddress, HostAndPort) {
    EXPECT_EQ(parseAddress("example.org")->port, kDefaultPort);
    EXPECT_EQ(parseAddress("10.0.0.2:9000")->host, "10.0.0.2");
    EXPECT_EQ(parseAddress("10.0.0.2:9000")->port, 9000);
    for (const char* bad : {"", ":9000", "host:", "host:0", "host:65536", "host:12x", "host:-1"}) {
        EXPECT_FALSE(parseAddress(bad)) << bad;
    }
}

}  // namespace
}  // namespace tarven::net
