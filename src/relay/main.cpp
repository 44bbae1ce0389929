// tarven-relay: online rooms for Tarven over WebSocket, and the web build's files.
#include <sys/resource.h>

#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "relay/RelayServer.h"

#ifndef TARVEN_VERSION
#error "TARVEN_VERSION comes from the CMake project's version"
#endif

namespace {

// A relay holds a socket a connection: it takes all the open files it is allowed.
rlim_t raiseOpenFiles() {
    rlimit files{};
    // Zero stands for "not known", and main then skips its check.
    if (getrlimit(RLIMIT_NOFILE, &files) != 0) return 0;
    // A process may raise its soft limit as far as the hard one without special rights.
    if (files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        // Read back because setrlimit can fail: what is returned is the limit really in force.
        getrlimit(RLIMIT_NOFILE, &files);
    }
    return files.rlim_cur;
}

}  // namespace

int main(int argc, char** argv) {
    using tarven::relay::Limits;
    tarven::relay::ServerOptions options;
    // A reference into options, so that the values parsed below reach the server along with the
    // rest of the options.
    Limits& limits = options.limits;

    CLI::App app("tarven-relay: rooms for playing Tarven online (a WebSocket at /play), and the web build's files",
                 "tarven-relay");
    app.set_version_flag("--version", std::string("tarven-relay ") + TARVEN_VERSION);
    // An option given twice takes the last, so that a script may add to another's options.
    app.option_defaults()->always_capture_default()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The option defaults set above are copied into an option as it is added, so they must come
    // before this first one. Each variable's initial value is shown in the help as its default,
    // and "--port 1 --port 2" gives 2.
    app.add_option("--port", options.port, "The port; 0 for any free one");
    app.add_option("--bind", options.bind, "An IPv4 or IPv6 address to listen on; all of them if not given");
    // Checked while parsing, so a folder that does not exist ends the program with a usage error
    // before a server is made.
    app.add_option("--web", options.web, "A folder whose files are served at / (the web build)")->check(CLI::ExistingDirectory);
    app.add_option("--rooms", limits.rooms, "Rooms at most");
    app.add_option("--watchers", limits.watchersPerRoom, "Watchers a room at most");
    app.add_option("--per-address", limits.connectionsPerAddress, "Connections from one address (an IPv6 /64) at most");
    app.add_option("--connections", limits.connections, "Connections in all at most");
    // Both ends of the range are allowed.
    app.add_option("--message-bytes", limits.messageBytes, "The longest message taken")
        ->check(CLI::Range(std::size_t{64}, tarven::net::kLargestMessage));
    // Zero is refused for the rates, the bursts and most of the times; the options checked with
    // NonNegativeNumber below accept it.
    app.add_option("--rate", limits.messagesPerSecond, "Messages a second a connection may send")
        ->check(CLI::PositiveNumber);
    app.add_option("--burst", limits.messageBurst, "Messages a connection may send at once")->check(CLI::PositiveNumber);
    app.add_option("--byte-rate", limits.bytesPerSecond, "Bytes a second a connection may send")->check(CLI::PositiveNumber);
    app.add_option("--byte-burst", limits.byteBurst, "Bytes a connection may send at once")->check(CLI::PositiveNumber);
    app.add_option("--handshake-timeout", limits.handshakeSeconds,
                   "Seconds from a connection to the room it asks for, and for a clean close")
        ->check(CLI::PositiveNumber);
    app.add_option("--idle-timeout", limits.idleSeconds, "Seconds without a message before a connection is closed")
        ->check(CLI::PositiveNumber);
    app.add_option("--grace", limits.graceSeconds,
                   "Seconds a player's seat may stay empty (the maker away) before the room ends")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--ended-grace", limits.endedSeconds, "Seconds a room lives after its game ended")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--stream-keys", limits.streamKeys, "Keys a room's kept stream holds at most");
    app.add_option("--guesses", limits.freeGuesses,
                   "Wrong room codes or seats from one address answered at once; those after wait");
    app.add_option("--guesses-refused", limits.refusedGuesses, "Wrong ones after which the address is refused");
    app.add_option("--guess-delay", limits.guessDelaySeconds, "Seconds a slowed answer waits")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--guess-forget", limits.guessForgetSeconds, "Seconds after which one wrong guess is forgotten")
        ->check(CLI::PositiveNumber);
    app.add_flag("--latency", options.latency,
                 "Keep the time from a message's arrival to its forward's write; print p50 and p99 on SIGUSR1 and at the end");
    app.add_flag("--quiet", options.quiet, "No log of rooms and refusals on standard error");
    // Returns from main for --help, --version and bad arguments alike, so nothing below has
    // happened by then.
    CLI11_PARSE(app, argc, argv);

    // By default, writing to a connection whose other end has closed would kill the whole process;
    // ignored, the write fails with EPIPE instead. It has to be in place before the server runs.
    std::signal(SIGPIPE, SIG_IGN);
    const rlim_t files = raiseOpenFiles();
    // Some descriptors are not connections, such as the standard streams, hence the 64 on top:
    // with --connections 1000 a limit of 1024 is below 1064 and gives the warning. It is only a
    // warning, and the relay starts all the same.
    if (files != 0 && files != RLIM_INFINITY && files < limits.connections + 64) {
        std::fprintf(stderr, "tarven-relay: %llu open files allowed: fewer connections than %zu fit\n",
                     static_cast<unsigned long long>(files), limits.connections);
    }
    try {
        // Made inside the try, so that a failure to start and one while running both end as one
        // line on standard error and exit status 1.
        tarven::relay::RelayServer server(options);
        std::printf("listening on %s\n", server.address().c_str());
        // Standard output is buffered in full when it goes to a pipe or a file, so without the
        // flush a script waiting for this line might not see it while the server runs.
        std::fflush(stdout);
        server.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tarven-relay: %s\n", error.what());
        return 1;
    }
    return 0;
}
