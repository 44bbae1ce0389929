#pragma once
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tarven::relay {

using Seconds = double;  // a steady clock's, from any start

// A token bucket: `rate` a second, at most `burst` at once.
struct Allowance {
    double left = 0;
    Seconds at = 0;
    bool take(double amount, double rate, double burst, Seconds now);
};

// What counts against one address (a machine's, or an IPv6 machine's /64).
struct AddressCounts {
    Allowance requests{-1, 0};  // web requests; below 0 until the first
    std::size_t connections = 0;
    std::size_t rooms = 0;         // made from here and not over
    std::size_t streamBytes = 0;   // what their kept streams take
    std::size_t guesses = 0;       // wrong ones, less those forgotten
    Seconds forgetting = 0;        // since when the next is being forgotten
    bool capped = true;            // held to connectionsPerAddress
};

// What the limits count for the whole relay: each address's counts and the totals. The
// Rooms of all the relay's event loops share one, so that a limit holds for the process,
// whichever loop a connection or a room is on. Whoever reads or changes any of it holds
// `mutex`; an address's entry stays where it is while anything counts against it.
struct Tally {
    std::mutex mutex;
    std::unordered_map<std::string, AddressCounts> addresses;
    std::size_t connections = 0;
    std::size_t rooms = 0;
    std::size_t streamBytes = 0;
};

}  // namespace tarven::relay
