#pragma once
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace tarven::relay {

// The files of a web build, served at the relay's `/`: every regular file under one
// folder, read and compressed once at start, so that a request can name only a file that
// was found there then, and none outside it.
class WebFiles {
public:
    struct File {
        std::string type;     // Content-Type
        std::string plain;
        std::string gzipped;  // empty where gzip does not make it smaller
    };

    WebFiles() = default;
    // Throws std::runtime_error saying why when the folder cannot be read.
    explicit WebFiles(const std::filesystem::path& folder);

    // The file a request's target names ("/", "/tarven.js", "/?room=K7M3PQX"): a folder's
    // index.html for a folder. None for anything else.
    const File* find(std::string_view target) const;
    std::size_t size() const { return files_.size(); }

    static std::string typeOf(std::string_view name);
    // An Accept-Encoding that takes gzip.
    static bool takesGzip(std::string_view acceptEncoding);

private:
    std::map<std::string, File, std::less<>> files_;  // by their path in the folder, with '/'
};

}  // namespace tarven::relay
