/*
 * Turns address text into one comparable form and uses it to work out which client a connection is
 * for. Text goes through parseAddress(), whose results come from ipv4() or ipv6(), so an IPv4 peer
 * compares equal however its socket reported it. TrustedProxies holds networks gathered by add();
 * trusts() matches an address against them, and client() calls it for each hop while walking the
 * forwarded list backwards.
 */
#include "relay/ClientAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

namespace tarven::relay {

namespace {

constexpr std::array<unsigned char, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An entry of X-Forwarded-For: an address, perhaps with a port ("a.b.c.d:p", "[v6]:p").
std::optional<IpAddress> forwardedAddress(std::string_view entry) {
    entry = trimmed(entry);
    if (!entry.empty() && entry.front() == '[') {
        const auto close = entry.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // Whatever follows the bracket, a port or anything else, is dropped unread.
        return parseAddress(entry.substr(1, close - 1));
    }
    // Exactly one colon can only be IPv4 with a port, since IPv6 text has at least two; a bare
    // IPv6 address therefore stays whole.
    if (std::count(entry.begin(), entry.end(), ':') == 1) entry = entry.substr(0, entry.find(':'));
    return parseAddress(entry);
}

}  // namespace

IpAddress ipv4(const std::array<unsigned char, 4>& bytes) {
    IpAddress address;
    std::copy(bytes.begin(), bytes.end(), address.bytes.begin());
    return address;
}

IpAddress ipv6(const std::array<unsigned char, 16>& bytes) {
    if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin())) {
        return ipv4({bytes[12], bytes[13], bytes[14], bytes[15]});
    }
    IpAddress address;
    address.v6 = true;
    address.bytes = bytes;
    return address;
}

std::optional<IpAddress> parseAddress(std::string_view text) {
    // 45 characters is the longest text an IPv6 address can have, with its last four bytes written
    // as dotted IPv4.
    if (text.empty() || text.size() > 45) return std::nullopt;
    // inet_pton() needs a terminating zero, which a view into a longer list lacks.
    const std::string terminated(text);
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET, terminated.c_str(), bytes.data()) == 1) return ipv4({bytes[0], bytes[1], bytes[2], bytes[3]});
    if (inet_pton(AF_INET6, terminated.c_str(), bytes.data()) == 1) return ipv6(bytes);
    return std::nullopt;
}

std::string addressKey(const IpAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (!address.v6) {
        inet_ntop(AF_INET, address.bytes.data(), text, sizeof text);
        return text;
    }
    std::array<unsigned char, 16> network = address.bytes;
    std::fill(network.begin() + 8, network.end(), 0);
    inet_ntop(AF_INET6, network.data(), text, sizeof text);
    return std::string(text) + "/64";
}

bool TrustedProxies::add(std::string_view proxy) {
    const auto slash = proxy.find('/');
    const std::optional<IpAddress> address = parseAddress(proxy.substr(0, slash));
    if (!address) return false;
    // The family is the parsed one: a mapped IPv4 address has become IPv4 here, so its prefix may
    // be 32 bits at most.
    const int most = address->v6 ? 128 : 32;
    int bits = most;
    if (slash != std::string_view::npos) {
        const std::string_view digits = proxy.substr(slash + 1);
        const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), bits);
        if (digits.empty() || read.ec != std::errc() || read.ptr != digits.data() + digits.size() || bits < 0 ||
            bits > most) {
            return false;
        }
    }
    networks_.push_back({*address, bits});
    return true;
}

bool TrustedProxies::trusts(const IpAddress& address) const {
    return std::any_of(networks_.begin(), networks_.end(), [&](const Network& network) {
        if (network.address.v6 != address.v6) return false;
        const int whole = network.bits / 8;
        if (!std::equal(address.bytes.begin(), address.bytes.begin() + whole, network.address.bytes.begin())) {
            return false;
        }
        const int rest = network.bits % 8;
        if (rest == 0) return true;
        // For a /20, two whole bytes have matched and rest is 4, so the mask is 0xf0 and the third
        // byte's upper half decides. A rest above 0 also keeps the index inside the array.
        const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
        return (address.bytes[whole] & mask) == (network.address.bytes[whole] & mask);
    });
}

IpAddress TrustedProxies::client(const IpAddress& peer, std::string_view forwardedFor) const {
    IpAddress nearest = peer;
    // With proxies P1 and P2 trusted, peer P2 and the list "C, P1" give P1, then C, where the loop
    // stops. Each turn cuts off the last entry, so it ends.
    while (trusts(nearest) && !trimmed(forwardedFor).empty()) {
        const auto comma = forwardedFor.rfind(',');
        const std::string_view entry = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
        forwardedFor = comma == std::string_view::npos ? std::string_view() : forwardedFor.substr(0, comma);
        const std::optional<IpAddress> heard = forwardedAddress(entry);
        if (!heard) break;
        nearest = *heard;
    }
    return nearest;
}

}  // namespace tarven::relay
