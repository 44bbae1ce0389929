// libFuzzer target: the input is what a stranger sends the relay before any WebSocket, read
// as the relay reads a request (Beast's parser, the relay's header limit) and answered as
// the relay answers it: the file its target names in a small web folder, the coding its
// Accept-Encoding takes. Nothing outside the folder, nor any dot file, is ever a file.
#include <utility>  // before Beast: Boost 1.74's Asio uses std::exchange without it

#include <boost/beast/http.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "relay/WebFiles.h"

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

const tarven::relay::WebFiles& webFolder() {
    static const tarven::relay::WebFiles files = [] {
        const fs::path root = fs::temp_directory_path() / ("tarven-http-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(root / "sub");
        fs::create_directories(root / ".git");
        std::ofstream(root / "index.html") << "<!doctype html><title>page</title>";
        std::ofstream(root / "sub" / "tarven.js") << "console.log('page');";
        std::ofstream(root / ".git" / "config") << "secret";
        std::ofstream(root / ".hidden") << "secret";
        std::ofstream(root.parent_path() / "tarven-http-fuzz-outside") << "secret";
        std::error_code ignored;
        fs::create_symlink(root.parent_path() / "tarven-http-fuzz-outside", root / "outside", ignored);
        fs::create_symlink(root / ".hidden", root / "hidden", ignored);
        tarven::relay::WebFiles made(root);
        fs::remove_all(root, ignored);
        return made;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarven::relay::WebFiles& files = webFolder();
    http::request_parser<http::empty_body> parser;
    parser.header_limit(8 * 1024);
    boost::beast::error_code error;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // Fed in two parts, as the bytes may come, where the first byte says.
    const std::size_t first = size == 0 ? 0 : static_cast<std::size_t>(data[0]) % (size + 1);
    for (const std::string_view part : {rest.substr(0, first), rest.substr(first)}) {
        if (part.empty() || parser.is_done() || error) continue;
        parser.put(boost::asio::buffer(part.data(), part.size()), error);
        if (error == http::error::need_more) error = {};
    }
    if (error || !parser.is_header_done()) return 0;
    const auto& request = parser.get();
    const auto target = request.target();
    const tarven::relay::WebFiles::File* file = files.find(std::string_view(target.data(), target.size()));
    if (file != nullptr && file->plain.find("secret") != std::string::npos) std::abort();
    const auto coding = request[http::field::accept_encoding];
    tarven::relay::WebFiles::takesGzip(std::string_view(coding.data(), coding.size()));
    return 0;
}
