#include "online/WebSocketUrl.h"

#include <algorithm>
#include <charconv>

namespace tarven::online {

std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url) {
    WebSocketUrl out;
    if (url.starts_with("wss://")) {
        out.secure = true;
        url.remove_prefix(6);
    } else if (url.starts_with("ws://")) {
        url.remove_prefix(5);
    } else {
        return std::nullopt;
    }
    const std::size_t pathAt = url.find_first_of("/?#");
    std::string_view authority = url.substr(0, pathAt);
    std::string_view rest = pathAt == std::string_view::npos ? std::string_view{} : url.substr(pathAt);
    rest = rest.substr(0, rest.find('#'));  // a fragment never goes to the server
    if (rest.empty() || rest.front() != '/') out.target = "/";
    out.target.append(rest);
    if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no user names here

    std::string_view host = authority;
    std::string_view port;
    bool bracketed = false;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::nullopt;
            port = after.substr(1);
            if (port.empty()) return std::nullopt;
        }
        bracketed = true;
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
            return std::nullopt;
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        // Splitting at the last colon leaves the others in the host, where hostChar refuses them:
        // "::1" without brackets is no address here.
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) return std::nullopt;
    }
    const auto hostChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_';
    };
    if (host.empty() || (!bracketed && !std::all_of(host.begin(), host.end(), hostChar))) return std::nullopt;
    // An empty port can only mean that no colon was given, since "host:" has been refused above.
    if (port.empty()) {
        port = out.secure ? "443" : "80";
    } else {
        unsigned number = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        // The end check refuses "80x", where from_chars stops early without an error. The port
        // keeps its digits as typed.
        if (ec != std::errc{} || end != port.data() + port.size() || number < 1 || number > 65535) return std::nullopt;
    }
    out.host = std::string(host);
    out.port = std::string(port);
    out.hostHeader = (bracketed ? "[" + out.host + "]" : out.host) + ":" + out.port;
    return out;
}

}  // namespace tarven::online
