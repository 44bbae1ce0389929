// tarven-relay: online rooms for Tarven over WebSocket, and the web build's files.
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <variant>

#include "relay/RelayCommandLine.h"
#include "relay/RelayServer.h"

namespace {

// A relay holds a socket a connection: it takes all the open files it is allowed.
rlim_t raiseOpenFiles() {
    rlimit files{};
    // 0 stands for a limit that could not be read, and main then gives no warning.
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        // Read again because setrlimit may have been refused: what is returned is the limit in
        // force.
        getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur;
}

}  // namespace

int main(int argc, char** argv) {
    const auto commandLine = tarven::relay::parseRelayCommandLine(argc, argv);
    // The parser gives either the options or a text and a status to end with.
    if (const auto* exit = std::get_if<tarven::Exit>(&commandLine)) {
        std::fputs(exit->text.c_str(), exit->stream == tarven::OutputStream::Stdout ? stdout : stderr);
        return exit->status;
    }
    tarven::relay::ServerOptions options = std::get<tarven::relay::ServerOptions>(commandLine);
    options.log = [](const std::string& line) { std::fprintf(stderr, "tarven-relay: %s\n", line.c_str()); };
    options.report = [](const std::string& report) {
        std::printf("%s\n", report.c_str());
        // Stdout is buffered when it goes to a pipe or a file, so without this a report could
        // reach its reader late.
        std::fflush(stdout);
    };

    // Writing to a connection the other side has closed then fails with EPIPE, where the signal
    // would end the whole relay.
    std::signal(SIGPIPE, SIG_IGN);
    const rlim_t files = raiseOpenFiles();
    // For 1000 connections, fewer than 1064 files bring the warning. The relay starts all the
    // same.
    if (files != 0 && files != RLIM_INFINITY && files < options.limits.connections + 64) {
        std::fprintf(stderr, "tarven-relay: %llu open files allowed: fewer connections than %zu fit\n",
                     static_cast<unsigned long long>(files), options.limits.connections);
    }
    try {
        tarven::relay::RelayServer server(options);
        std::printf("listening on %s\n", server.address().c_str());
        std::fflush(stdout);
        server.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarven-relay: %s\n", error.what());
        return 1;
    }
    return 0;
}
