#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "stream/RecordingFormat.h"

namespace tarven {

// A game shared by a link: "PAGE#game=DATA", DATA the recording written afresh in one
// block, compressed by zlib and coded base64url (no padding). Opening the link on any page
// of the same build plays the game; no server keeps anything. The fragment is never sent
// to the server, and the page reads it only as a recording.
constexpr std::string_view kGameFragment = "#game=";

std::string gameLink(const std::string& page, const Recording& recording);
// The page's address on the relay at `server` (ws://HOST:PORT or wss://…): http(s)://HOST:PORT/.
std::string pageOfRelay(const std::string& server);

// Whether `text` is a link (to a shared game, or meant to be) rather than a file's name.
bool isGameLink(std::string_view text);

// The game a link holds; on a fault, the words that say what is wrong with the link.
struct LinkedGame {
    std::optional<Recording> recording;
    std::string error;
};
LinkedGame gameOfLink(std::string_view link);

// base64url without padding, both ways; decoding fails (nothing) on any other character.
std::string toBase64Url(std::string_view bytes);
std::optional<std::string> fromBase64Url(std::string_view text);

}  // namespace tarven
