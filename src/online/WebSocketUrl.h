#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarven::online {

// A WebSocket address taken apart: what the connection resolves, where it says it goes
// and what it asks for.
struct WebSocketUrl {
    bool secure = false;     // wss://
    std::string host;        // as resolved and as its certificate names it: no brackets
    std::string port;        // digits; 80 or 443 when the address gives none
    std::string target;      // the path and query, "/" at least
    std::string hostHeader;  // "host:port", an IPv6 address in brackets
    bool operator==(const WebSocketUrl&) const = default;
};

// "ws://host[:port][/path]" or "wss://…", the host a name, an IPv4 address or an IPv6 one
// in brackets; none when it is not one of those.
std::optional<WebSocketUrl> parseWebSocketUrl(std::string_view url);

}  // namespace tarven::online
