/*
 * Checks how a relay tells its clients apart: parsing an address, reducing it to the key it is
 * counted by, and finding the client behind proxies that are on a list. The two helpers turn text
 * into addresses and proxy lists, and report any text that does not parse as a failure of the test
 * that used it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "relay/ClientAddress.h"

namespace tarven::relay {
namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a failure
// the test goes on with an empty address.
IpAddress address(const std::string& text) {
    const std::optional<IpAddress> parsed = parseAddress(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(IpAddress{});
}

TrustedProxies trusting(const std::vector<std::string>& proxies) {
    TrustedProxies trusted;
    for (const std::string& proxy : proxies) EXPECT_TRUE(trusted.add(proxy)) << proxy;
    return trusted;
}

TEST(ClientAddress, AddressesCountByMachineOrByIpv6Network) {
    EXPECT_EQ(addressKey(address("198.51.100.7")), "198.51.100.7");
    EXPECT_EQ(addressKey(address("::ffff:198.51.100.7")), "198.51.100.7");
    // An IPv6 address keeps its first 64 bits, here four groups, so machines in one such network
    // share a key. An IPv4 address written in IPv6 form counts as plain IPv4.
    EXPECT_EQ(addressKey(address("2001:db8:1:2:3:4:5:6")), "2001:db8:1:2::/64");
    EXPECT_EQ(addressKey(address("::1")), "::/64");
    for (const char* bad : {"", "localhost", "198.51.100", "198.51.100.7.1", "2001:db8::1::2", "1.2.3.4 "}) {
        EXPECT_FALSE(parseAddress(bad)) << bad;
    }
}

TEST(ClientAddress, ProxiesAreAddressesOrNetworks) {
    const TrustedProxies trusted = trusting({"127.0.0.1", "10.0.0.0/8", "192.0.2.128/25", "2001:db8::/32"});
    for (const char* yes : {"127.0.0.1", "::ffff:127.0.0.1", "10.255.3.4", "192.0.2.200", "2001:db8:ffff::1"}) {
        EXPECT_TRUE(trusted.trusts(address(yes))) << yes;
    }
    for (const char* no : {"127.0.0.2", "11.0.0.1", "192.0.2.127", "2001:db9::1", "::1"}) {
        EXPECT_FALSE(trusted.trusts(address(no))) << no;
    }
    EXPECT_TRUE(trusting({"0.0.0.0/0"}).trusts(address("203.0.113.9")));
    // A prefix of 0 matches every IPv4 address but does not reach over into IPv6.
    EXPECT_FALSE(trusting({"0.0.0.0/0"}).trusts(address("2001:db8::1")));
    TrustedProxies none;
    // The prefix may not be longer than the address, 32 bits or 128, and a refused entry leaves
    // the list empty.
    for (const char* bad : {"", "proxy", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/8x", "::/129", "/8", "10.0.0.0/-1"}) {
        EXPECT_FALSE(none.add(bad)) << bad;
    }
    EXPECT_TRUE(none.empty());
}

TEST(ClientAddress, TheClientIsTheNearestAddressThatIsNoTrustedProxy) {
    const TrustedProxies trusted = trusting({"127.0.0.1", "10.0.0.0/8"});
    struct Case {
        const char* peer;
        const char* forwardedFor;
        const char* client;
    };
    const std::vector<Case> cases = {
        {"203.0.113.5", "198.51.100.7", "203.0.113.5"},  // a stranger's word counts for nothing
        {"127.0.0.1", "", "127.0.0.1"},                  // a proxy that names no client: itself
        {"127.0.0.1", "198.51.100.7", "198.51.100.7"},
        {"::ffff:127.0.0.1", " 198.51.100.7 ", "198.51.100.7"},
        // What the client wrote in front of the proxy's own entry is not believed.
        {"127.0.0.1", "192.0.2.1, 198.51.100.7", "198.51.100.7"},
        // Through two trusted proxies.
        {"127.0.0.1", "192.0.2.1, 198.51.100.7,10.1.2.3", "198.51.100.7"},
        {"127.0.0.1", "10.1.2.3, 10.4.5.6", "10.1.2.3"},
        {"127.0.0.1", "198.51.100.7:51234", "198.51.100.7"},
        {"127.0.0.1", "[2001:db8::7]:443", "2001:db8::7"},
        {"127.0.0.1", "2001:db8::7", "2001:db8::7"},
        {"127.0.0.1", "unknown", "127.0.0.1"},
        {"127.0.0.1", "198.51.100.7, garbage", "127.0.0.1"},
        {"127.0.0.1", "198.51.100.7, 10.1.2.3, ", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trusted.client(address(c.peer), c.forwardedFor), address(c.client))
            << "from " << c.peer << " saying '" << c.forwardedFor << "'";
    }
}

}  // namespace
}  // namespace tarven::relay
