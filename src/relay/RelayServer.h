#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "stream/RoomMessages.h"
#include "relay/ClientAddress.h"
#include "relay/Limits.h"

namespace tarven::relay {

struct ServerOptions {
    std::string bind;  // an IPv4 or IPv6 address; empty: all of them, both kinds
    std::uint16_t port = online::kDefaultRelayPort;  // 0: any free one
    std::string web;   // a folder served at `/`; empty: none
    Limits limits;
    bool latency = false;  // keeps the forwards' latency, told on SIGUSR1 and at the end
    bool quiet = false;    // no log of rooms and refusals
    // Where the main says what the relay has to say: its log of rooms and refusals, a line
    // at a time without the program's name (stderr), and the latency's report (stdout).
    // The server prints nothing itself; empty: not said.
    std::function<void(const std::string&)> log = {};
    std::function<void(const std::string&)> report = {};
    // Whose X-Forwarded-For names the client, whose address then counts for the limits.
    TrustedProxies trustedProxies;
    // Its name in a fleet, one symbol of the codes' alphabet: every code it makes begins
    // with it, so that a proxy in front sends a room's players to the relay that has it.
    // None: codes of any symbols.
    char fleetId = 0;
    // The file of the key that signs the seats' tokens, made when there is none; a fleet's
    // relays share it. Empty: a key of this run's own.
    std::string keyFile;
    // Its event loops, each on a thread of its own; 0: as many as the cores it may run on.
    std::size_t threads = 0;
};

// The relay: one port, the rooms' WebSocket at /play and, given a folder, the web build's
// files at `/`. Its event loops each run on a thread of their own; a room lives on one
// loop, and a connection goes to its room's loop once its first message names the room.
class RelayServer {
public:
    // Listens at once; throws std::runtime_error saying why it cannot.
    explicit RelayServer(const ServerOptions& options);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Where it listens, with the real port: "127.0.0.1:7437", "[::]:7437".
    std::string address() const;
    // Its event loops.
    std::size_t threads() const;
    // Serves until SIGTERM or SIGINT, then says so to every connection and closes each
    // cleanly. SIGUSR1 prints the forwards' latency so far (with `latency`) and starts
    // it again. SIGUSR2 drains it: no new rooms, /health answers 503, and it ends once
    // its last room has.
    void run();

    struct Impl;  // the sockets, in the one file that knows them

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarven::relay
