#pragma once
#include <memory>
#include <string>

#include "online/Channel.h"

namespace tarven::websocket {

// A WebSocket to `url` (ws:// or wss://), opened in the background: the connection, the
// TLS handshake (the server's certificate checked against the system's trusted ones, and
// for the host named) and the WebSocket's own all happen in `service`, on this thread.
// An address that is not a WebSocket's gives a channel closed at once, saying so.
std::unique_ptr<online::Channel> openWebSocket(const std::string& url);

// The opener the room links take: each connection a new WebSocket.
online::ChannelOpener webSocketOpener();

}  // namespace tarven::websocket
