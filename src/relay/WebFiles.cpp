/*
 * Holds a web build in memory and answers requests from it. The constructor walks the folder once,
 * passes over hidden entries and links that lead outside, and keeps each remaining file plain and,
 * where it pays, gzipped, under its relative path. find() decodes a request's target and looks it
 * up in that map without touching the disk, so a target such as "/../x" is merely a key that is
 * not there. takesGzip() tells from a client's header whether the packed form suits it.
 */
#include "relay/WebFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace tarven::relay {

namespace fs = std::filesystem;

namespace {

// gzip's own format (not zlib's), which every browser takes as Content-Encoding: gzip.
std::string gzip(const std::string& plain) {
    z_stream z{};
    // 15 is the largest window, and the 16 added to it asks zlib for a gzip header and trailer. A
    // failure gives an empty string, which leaves the file with its plain form alone.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    // The buffer has room for deflate's worst case, so one call with Z_FINISH can do it all, and
    // any result but Z_STREAM_END is a failure.
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return result == Z_STREAM_END ? out : std::string();
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a request's target, its %-escapes undone; none for one that is malformed.
std::optional<std::string> pathOf(std::string_view target) {
    // Cut before the escapes are undone, so that an escaped "%3F" stays part of the name while
    // "/?room=K7M3PQX" becomes "/".
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target[0] != '/') return std::nullopt;
    std::string path;
    // Starts behind the leading slash, since the map's keys have none.
    for (std::size_t i = 1; i < target.size(); ++i) {
        char c = target[i];
        if (c == '%') {
            // Both digits must be there: in "/a%4" the sign is at 2 and the size is 4, so it is
            // refused.
            if (i + 2 >= target.size()) return std::nullopt;
            const int high = hexDigit(target[i + 1]);
            const int low = hexDigit(target[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            // "%20" gives 2 * 16 + 0 = 32, a space. Each escape is undone once: "%2541" gives the
            // text "%41".
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // Looked at after decoding, so that "%00" and "%5C" are refused as well.
        if (c == '\0' || c == '\\') return std::nullopt;
        path += c;
    }
    // "/" becomes "index.html" and "/docs/" becomes "docs/index.html"; "/docs" is left as it is
    // and does not name the folder's index.
    if (path.empty() || path.back() == '/') path += "index.html";
    return path;
}

}  // namespace

WebFiles::WebFiles(const fs::path& folder) {
    std::error_code error;
    // Links in the folder's own path are resolved here, because the entries' resolved paths are
    // compared with it below.
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root)) throw std::runtime_error("no folder " + folder.string());
    for (auto entry = fs::recursive_directory_iterator(root, error); !error && entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        // Nothing hidden: no dot file, nothing in a dot folder.
        if (entry->path().filename().string().rfind('.', 0) == 0) {
            // Skipping the entry alone would still let the walk go down into a dot folder, where
            // file names need not begin with a dot.
            entry.disable_recursion_pending();
            continue;
        }
        // A link is followed only where it stays inside the folder.
        const fs::path real = fs::canonical(entry->path(), error);
        // A link that leads nowhere is passed over and does not stop the relay from starting.
        if (error) {
            error.clear();
            continue;
        }
        // For a root of /web, a link to /etc/x gives "../etc/x", and the leading ".." shows that
        // it lies outside.
        const fs::path inside = real.lexically_relative(root);
        if (inside.empty() || *inside.begin() == ".." || !fs::is_regular_file(real)) continue;
        // Nor where a link leads to something hidden.
        const bool hidden = std::any_of(inside.begin(), inside.end(),
                                        [](const fs::path& part) { return part.string().rfind('.', 0) == 0; });
        if (hidden) continue;
        File file;
        file.type = typeOf(entry->path().filename().string());
        file.plain = readWhole(real);
        std::string packed = gzip(file.plain);
        // Kept only where it saves more than a tenth: a file of 1000 bytes must pack into 899 or
        // fewer.
        if (packed.size() < file.plain.size() * 9 / 10) file.gzipped = std::move(packed);
        // The key is the entry's own path, not the one a link leads to, since requests ask by that
        // name.
        files_.emplace(entry->path().lexically_relative(root).generic_string(), std::move(file));
    }
    // Reached with an error when a step of the walk failed: half a folder is not served.
    if (error) throw std::runtime_error("cannot read the folder " + folder.string() + ": " + error.message());
}

const WebFiles::File* WebFiles::find(std::string_view target) const {
    const std::optional<std::string> path = pathOf(target);
    if (!path) return nullptr;
    const auto at = files_.find(*path);
    return at == files_.end() ? nullptr : &at->second;
}

std::string WebFiles::typeOf(std::string_view name) {
    static const std::map<std::string, std::string, std::less<>> types = {
        {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"}, {".wasm", "application/wasm"},
        {".json", "application/json"}, {".png", "image/png"},
        {".svg", "image/svg+xml"}, {".ico", "image/x-icon"},
        {".txt", "text/plain; charset=utf-8"}, {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
    };
    // The last dot counts, so "app.min.js" is looked up as ".js".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::string extension(name.substr(dot));
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (const auto at = types.find(extension); at != types.end()) return at->second;
    }
    return "application/octet-stream";
}

bool WebFiles::takesGzip(std::string_view header) {
    // A list of codings, each perhaps with a weight: "gzip, deflate, br", "gzip;q=0".
    while (!header.empty()) {
        const std::size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        // The header is shortened before the item is judged, so that each `continue` below goes on
        // to the next item and the loop ends.
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        std::string coding;
        std::string rest;
        const std::size_t semicolon = item.find(';');
        for (const char c : item.substr(0, semicolon)) {
            if (c != ' ' && c != '\t') coding += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (semicolon != std::string_view::npos) {
            for (const char c : item.substr(semicolon + 1)) {
                if (c != ' ' && c != '\t') rest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        if (coding != "gzip" && coding != "x-gzip" && coding != "*") continue;
        // A weight is 0 to 1 with three decimals at most; anything else ("nan") is none.
        if (rest.rfind("q=", 0) == 0) {
            const std::string weight = rest.substr(2);
            const bool number = !weight.empty() && weight.size() <= 5 &&
                                weight.find_first_not_of("0123456789.") == std::string::npos;
            // "q=0.000" is five characters long and comes to 0, so the item is passed over;
            // "q=0.5" is taken, and so is an item without a weight.
            if (!number || !(std::strtod(weight.c_str(), nullptr) > 0)) continue;
        }
        return true;
    }
    return false;
}

}  // namespace tarven::relay
