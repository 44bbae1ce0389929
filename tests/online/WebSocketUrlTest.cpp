/*
 * Runs a table of addresses through parseWebSocketUrl and compares each result with the complete
 * expected WebSocketUrl, or with nullopt where the address must be refused.
 */
#include "online/WebSocketUrl.h"

#include <gtest/gtest.h>

namespace tarven::online {
namespace {

TEST(WebSocketUrl, ReadsWhatAServerNameCanBeAndRefusesTheRest) {
    struct Case {
        const char* url;
        // Empty means refused. The strings are the host without its brackets, the port, the path
        // with its query, and host:port with the brackets back on.
        std::optional<WebSocketUrl> parsed;
    };
    const Case cases[] = {
        {"ws://relay.example:7437/play", WebSocketUrl{false, "relay.example", "7437", "/play", "relay.example:7437"}},
        {"wss://relay.example/play", WebSocketUrl{true, "relay.example", "443", "/play", "relay.example:443"}},
        {"ws://127.0.0.1", WebSocketUrl{false, "127.0.0.1", "80", "/", "127.0.0.1:80"}},
        {"ws://[::1]:7437/play?x=1#here", WebSocketUrl{false, "::1", "7437", "/play?x=1", "[::1]:7437"}},
        {"ws://h:1?q", WebSocketUrl{false, "h", "1", "/?q", "h:1"}},
        {"http://relay.example/play", std::nullopt},
        {"ws://", std::nullopt},
        {"ws://:7437/play", std::nullopt},
        {"ws://relay.example:/play", std::nullopt},
        {"ws://relay.example:0", std::nullopt},
        {"ws://relay.example:65536", std::nullopt},
        {"ws://relay.example:74x7", std::nullopt},
        {"ws://user@relay.example", std::nullopt},
        {"ws://[::1/play", std::nullopt},
        {"ws://[::1]7437", std::nullopt},
        {"ws://re lay/play", std::nullopt},
        {"WS://relay.example", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parseWebSocketUrl(c.url), c.parsed) << c.url;
}

}  // namespace
}  // namespace tarven::online
