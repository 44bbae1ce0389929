/*
 * Runs HAProxy as a child process on a test copy of deploy/haproxy.cfg. The constructor rewrites
 * the example addresses in memory, saves the result in a temporary folder, forks, and asks for
 * /health until it gets a 200 or ten seconds pass. Only a 200 sets port_, so a caller that reads
 * port 0 knows the start failed. The destructor kills and reaps the child.
 */
#include "HaproxyProcess.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "RelayClient.h"

#ifndef TARVEN_SOURCE_DIR
#error "TARVEN_SOURCE_DIR is where deploy/haproxy.cfg is"
#endif

namespace tarven::relay::test {

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again without end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::uint16_t freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the kernel choose. getsockname reads the choice, and the socket is closed so
    // that HAProxy can bind the port itself.
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

}  // namespace

bool HaproxyProcess::installed() { return std::system("command -v haproxy >/dev/null 2>&1") == 0; }

HaproxyProcess::HaproxyProcess(const std::map<char, std::string>& relays) {
    std::ifstream example(std::string(TARVEN_SOURCE_DIR) + "/deploy/haproxy.cfg");
    std::stringstream text;
    text << example.rdbuf();
    std::string config = text.str();
    const std::map<char, std::string> exampleAddress{{'A', "10.0.0.11:7437"}, {'B', "10.0.0.12:7437"},
                                                      {'C', "10.0.0.13:7437"}};
    for (const auto& [id, address] : exampleAddress) {
        const auto given = relays.find(id);
        // Without this check a changed example file would make the replacement below do nothing,
        // silently.
        EXPECT_NE(config.find(address), std::string::npos) << "deploy/haproxy.cfg names no " << address;
        if (given != relays.end()) config = replaced(config, address, given->second);
    }
    const std::uint16_t port = freePort();
    EXPECT_NE(config.find("bind :80"), std::string::npos) << "deploy/haproxy.cfg binds no :80";
    config = replaced(config, "bind :80", "bind 127.0.0.1:" + std::to_string(port));
    const std::string path = folder_.path() / "haproxy.cfg";
    std::ofstream(path) << config;
    pid_ = fork();
    if (pid_ == 0) {
        // With -db HAProxy stays in the foreground, so pid_ remains the process that the
        // destructor has to kill.
        execlp("haproxy", "haproxy", "-db", "-q", "-f", path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Up once it answers a health check of its relays.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        const std::optional<HttpAnswer> answer = httpRequest(port, "/health");
        if (answer && answer->status == 200) {
            port_ = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "HAProxy did not answer on port " << port;
}

HaproxyProcess::~HaproxyProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

}  // namespace tarven::relay::test
