#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarven::relay {

// An IPv4 or IPv6 address; an IPv4 one in IPv6's clothes (::ffff:a.b.c.d, as a dual-stack
// socket sees IPv4 peers) is the IPv4 one.
struct IpAddress {
    bool v6 = false;
    std::array<unsigned char, 16> bytes{};  // IPv4's in the first four
    bool operator==(const IpAddress&) const = default;
};
std::optional<IpAddress> parseAddress(std::string_view text);
IpAddress ipv4(const std::array<unsigned char, 4>& bytes);
IpAddress ipv6(const std::array<unsigned char, 16>& bytes);

// The address whose connections count together: an IPv4 address, or an IPv6 machine's
// network (its /64), which one machine has all of.
std::string addressKey(const IpAddress& address);

// The proxies whose word on the client's address the relay takes (--trust-proxy): behind
// a reverse proxy every connection comes from the proxy, and only the proxy knows whom for.
class TrustedProxies {
public:
    // "ADDRESS" or a network, "ADDRESS/BITS"; false, and nothing added, for anything else.
    bool add(std::string_view proxy);
    bool empty() const { return networks_.empty(); }
    bool trusts(const IpAddress& address) const;

    // Whom a connection from `peer` is for. From a peer not trusted, the peer itself,
    // whatever it says. From a trusted one, X-Forwarded-For's list (`forwardedFor`, its
    // lines joined by commas), where each proxy adds the address it heard from at the
    // end: read from the end, the first address no trusted proxy's is the client; one that
    // is no address stops the reading at the last good one, as does a list of trusted
    // proxies only.
    IpAddress client(const IpAddress& peer, std::string_view forwardedFor) const;

private:
    struct Network {
        IpAddress address;
        int bits = 0;
    };
    std::vector<Network> networks_;
};

}  // namespace tarven::relay
