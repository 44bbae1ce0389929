/*
 * Packs a recording into a web link and unpacks it again. On the way out the recording's text is
 * deflated by zlib, spelled in base64url and put after the page's address and kGameFragment;
 * gameOfLink undoes these steps in reverse and stops at the first that fails, with a message for
 * the player. Both directions share kAlphabet, where a character's position is its six-bit value.
 * The functions keep no state between calls.
 */
#include "sharing/GameLink.h"

#include <zlib.h>

#include <array>

#include "recording/RecordingFiles.h"

namespace tarven {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// No game comes near it (a recording is a few KB an hour): more is a link made to fill memory.
constexpr std::size_t kLargestRecording = 16u << 20;

std::string deflated(const std::string& bytes) {
    // The most room zlib can need for this input; compress2 then sets size to what it used, and
    // the resize cuts off the rest.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
}

std::optional<std::string> inflated(const std::string& bytes) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    std::array<char, 1 << 14> buffer;
    int status = Z_OK;
    // The size is checked after each buffer, so out passes the limit by at most one buffer. Input
    // cut short ends the loop too: with nothing left to read, inflate returns Z_BUF_ERROR.
    while (status == Z_OK && out.size() <= kLargestRecording) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer.data(), buffer.size() - stream.avail_out);
    }
    // Bytes left over after the end of the stream also make it refused.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole || out.size() > kLargestRecording) return std::nullopt;
    return out;
}

}  // namespace

std::string toBase64Url(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : bytes) {
        // The cast keeps a byte above 127 from smearing its sign over the bits already held. Old
        // bits run off the top unharmed, as only the low `held` ones are still to be written.
        bits = (bits << 8) | static_cast<unsigned char>(c);
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += kAlphabet[(bits >> held) & 63u];
        }
    }
    // Fills the last character with zero bits, without '=' padding: the single byte 0xFF gives "_"
    // and then "w" (binary 110000, 48).
    if (held > 0) out += kAlphabet[(bits << (6 - held)) & 63u];
    return out;
}

std::optional<std::string> fromBase64Url(std::string_view text) {
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const std::size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos) return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out += static_cast<char>((bits >> held) & 0xFFu);
        }
    }
    if (held >= 6) return std::nullopt;  // a length no bytes give
    return out;
}

std::string gameLink(const std::string& page, const Recording& recording) {
    return page + std::string(kGameFragment) + toBase64Url(deflated(recordingInOneBlock(recording)));
}

std::string pageOfRelay(const std::string& server) {
    const bool secure = server.starts_with("wss://");
    const std::size_t hostAt = server.find("://") == std::string::npos ? 0 : server.find("://") + 3;
    const std::size_t pathAt = server.find('/', hostAt);
    const std::string host = server.substr(hostAt, pathAt == std::string::npos ? std::string::npos : pathAt - hostAt);
    return std::string(secure ? "https://" : "http://") + host + "/";
}

bool isGameLink(std::string_view text) {
    return text.find(kGameFragment) != std::string_view::npos || text.starts_with("http://") || text.starts_with("https://");
}

LinkedGame gameOfLink(std::string_view link) {
    const std::size_t at = link.find(kGameFragment);
    if (at == std::string_view::npos) return {std::nullopt, "the link holds no game (no #game= in it)"};
    std::string_view data = link.substr(at + kGameFragment.size());
    // Whatever follows the data in the fragment is not ours.
    data = data.substr(0, data.find_first_of("&#"));
    const std::optional<std::string> bytes = fromBase64Url(data);
    if (!bytes || bytes->empty()) return {std::nullopt, "the link's game is damaged: it is not base64url"};
    const std::optional<std::string> text = inflated(*bytes);
    if (!text) return {std::nullopt, "the link's game is damaged: it does not unpack"};
    RecordingReader reader;
    // close() must accept the recording as well, after feed() has taken the text.
    if (!reader.feed(*text) || !reader.close()) {
        return {std::nullopt, "the link's game is damaged: " + reader.error().value_or("not a recording")};
    }
    return {reader.recording(), {}};
}

}  // namespace tarven
