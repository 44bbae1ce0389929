#pragma once
#include <memory>
#include <string>

#include "online/Channel.h"

namespace tarven {

// The browser's WebSocket as a relay's channel (emscripten's WebSocket API): the browser
// delivers what arrives between the page's turns, and a message that arrives wakes the
// game's wait (a burst of them, once). `service` waits through the page's own sleep, so
// that the browser has its turn meanwhile; `service(0)` gives it none, and only takes in
// what already came.
std::unique_ptr<online::Channel> openWebChannel(const std::string& url);
online::ChannelOpener webChannels();

}  // namespace tarven
