/*
 * Turns the relay's arguments into a ServerOptions, or into an Exit holding the text and status to
 * end with. declare() registers the options with CLI11 through Declarations, whose callbacks check
 * each value and write it straight into the options. A bad value, a call for help or a call for
 * the version leaves the parse as an exception, which parseRelayCommandLine() turns into an Exit.
 * Stray arguments are looked at next, and limits that depend on each other last, once the whole
 * line has been read.
 */
#include "relay/RelayCommandLine.h"

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "commandline/CommandLineWords.h"
#include "stream/RoomCode.h"

#ifndef TARVEN_VERSION
#error "TARVEN_VERSION comes from the CMake project's version"
#endif

namespace tarven::relay {
namespace {

const std::string kProgram = "tarven-relay";
// The longest wait any option takes: a day, far past any use, well inside the clocks.
constexpr double kLongestSeconds = 86400;
// The most of anything countable: far past one machine's sockets or memory.
constexpr std::size_t kMostCount = 10'000'000;
constexpr double kMostRate = 1e9;

// Thrown from an option's callback: CLI11 runs each as it meets its option, so the first
// wrong argument on the line is the one told.
struct BadArgument {
    // The whole message: the option's name, its value in quotes and the fault.
    std::string what;
};

// A number as people write it: 60, 0.5, 1000000.
std::string numberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    // "%.6g" writes 262144 as it is but 1000000 as 1e+06; an exponent sends the value through
    // "%.0f" instead.
    if (std::string_view(text).find('e') == std::string_view::npos) return text;
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

// Digits only: no sign, no spaces, no fraction.
std::optional<std::size_t> wholeNumber(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::size_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for size_t becomes the largest one, so the caller's range check refuses
    // it with the same message as any other number out of range.
    return result.ec == std::errc::result_out_of_range ? std::numeric_limits<std::size_t>::max() : value;
}

// A plain decimal number, finite: no "nan", no "inf", no hex.
std::optional<double> realNumber(std::string_view text) {
    // With letters other than e and E barred, "inf", "nan" and "0x10" never reach from_chars(),
    // which would read the first two. The plus is let in for exponents such as 1e+3; a leading one
    // still fails, as from_chars() takes none.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end pointer must be at the end of the text, or "1.2.3" would pass as 1.2.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Gives each kind of option its check, its wording and its default in the help. The callbacks hold
// references to the targets, which must outlive the parse, but none to this object, which may go
// as soon as the options are declared.
class Declarations {
public:
    explicit Declarations(CLI::App& app) : app_(app) {}

    // An option with a value: `apply` stores it, or says what is wrong with it ("is not ...").
    CLI::Option* valued(const std::string& name, const std::string& valueName, const std::string& help,
                        const std::string& given, std::function<std::string(const std::string&)> apply) {
        // The name is captured by value because the callback runs later, during the parse. An
        // empty string from `apply` means that the value was accepted and stored.
        auto read = [name, apply = std::move(apply)](const std::string& value) {
            if (std::string fault = apply(value); !fault.empty()) {
                throw BadArgument{name + ": " + inQuotes(value) + " " + fault};
            }
        };
        CLI::Option* option =
            app_.add_option_function<std::string>(name, std::move(read), help)->type_name(valueName)->trigger_on_parse();
        // This is only the text shown in the help; the default itself is already in the target.
        // Options that pass an empty `given`, such as --bind, show none.
        if (!given.empty()) option->default_str(given);
        return option;
    }

    // A count from `least` to `most`.
    void count(const std::string& name, std::size_t& target, std::size_t least, std::size_t most,
               const std::string& help) {
        // A cap of kMostCount is left out of the message: "--rooms 0" is told "of 1 or more",
        // while "--watchers 2000" is told "from 0 to 1000".
        const std::string range = most >= kMostCount ? "of " + std::to_string(least) + " or more"
                                                     : "from " + std::to_string(least) + " to " + std::to_string(most);
        valued(name, "N", help, std::to_string(target), [&target, least, most, range](const std::string& value) {
            // The target is written only after the check, so a refused value leaves the default as
            // it was.
            const std::optional<std::size_t> number = wholeNumber(value);
            if (!number || *number < least || *number > most) return "is not a whole number " + range;
            target = *number;
            return std::string();
        });
    }

    // A number above 0 (or from 0, with `zero`) up to `most`, said in `unit`.
    void real(const std::string& name, double& target, bool zero, double most, const std::string& unit,
              const std::string& help) {
        const std::string range = (zero ? "from 0 to " : "above 0, up to ") + numberText(most);
        // The unit also chooses the placeholder in the help: exactly "seconds" gives SECONDS,
        // anything else N.
        valued(name, unit == "seconds" ? "SECONDS" : "N", help, numberText(target),
               [&target, zero, most, unit, range](const std::string& value) {
                   const std::optional<double> number = realNumber(value);
                   // Zero depends on the option: "--grace 0" is taken, "--idle-timeout 0" is
                   // refused.
                   if (!number || *number < 0 || (*number == 0 && !zero) || *number > most) {
                       return "is not a number of " + unit + " " + range;
                   }
                   target = *number;
                   return std::string();
               });
    }

    // A size in whole MiB.
    void mebibytes(const std::string& name, std::size_t& target, const std::string& help) {
        constexpr std::size_t kMost = 1u << 20;  // a TiB
        // The target is in bytes and the option in MiB: a target of 512 << 20 shows as 512, and a
        // given 16 is stored as 16,777,216.
        valued(name, "MIB", help, std::to_string(target >> 20), [&target](const std::string& value) {
            const std::optional<std::size_t> number = wholeNumber(value);
            if (!number || *number < 1 || *number > kMost) return "is not a number of MiB from 1 to " + std::to_string(kMost);
            target = *number << 20;
            return std::string();
        });
    }

    // One cap for every wait, so that an option only has to say whether zero is allowed.
    void seconds(const std::string& name, double& target, bool zero, const std::string& help) {
        real(name, target, zero, kLongestSeconds, "seconds", help);
    }

private:
    CLI::App& app_;
};

// `options` must still hold its defaults here, since they are read now for the help text. The
// callbacks keep references into it, so it must stay in place until the parse is over.
void declare(CLI::App& app, ServerOptions& options) {
    Limits& limits = options.limits;
    Declarations d(app);
    // Throwing from a callback that runs as the flag is met ends the parse there: "--help --port
    // x" prints the help, while "--port x --help" reports the port.
    app.add_flag_callback("-h,--help", [] { throw CLI::CallForHelp(); }, "Print this help and exit")->trigger_on_parse();
    app.set_version_flag("--version", kProgram + " " + TARVEN_VERSION, "Print the version and exit")->trigger_on_parse();

    d.valued("--port", "PORT", "The port; 0 for any free one", std::to_string(options.port),
             [&options](const std::string& value) {
                 // wholeNumber() yields nothing negative, so the upper bound alone makes the cast
                 // to 16 bits lossless.
                 const std::optional<std::size_t> port = wholeNumber(value);
                 if (!port || *port > 65535) return std::string("is not a port from 0 to 65535");
                 options.port = static_cast<std::uint16_t>(*port);
                 return std::string();
             });
    d.valued("--bind", "ADDRESS", "An IPv4 or IPv6 address to listen on; all of them if not given", "",
             [&options](const std::string& value) {
                 // Sixteen bytes hold either family. The parsed bytes are dropped: the call only
                 // checks the text, which is what gets stored.
                 unsigned char address[16];
                 if (inet_pton(AF_INET, value.c_str(), address) != 1 && inet_pton(AF_INET6, value.c_str(), address) != 1) {
                     return std::string("is not an IPv4 or IPv6 address");
                 }
                 options.bind = value;
                 return std::string();
             });
    d.valued("--web", "FOLDER", "A folder whose files are served at / (the web build)", "",
             [&options](const std::string& value) {
                 std::error_code error;
                 // The overload with an error code does not throw for a path that cannot be
                 // examined; it returns false, and the value is refused like any other that is no
                 // folder.
                 if (value.empty() || !std::filesystem::is_directory(value, error)) return std::string("is not a folder");
                 options.web = value;
                 return std::string();
             });
    d.valued("--trust-proxy", "ADDRESS",
             "A reverse proxy (an address, or a network as ADDRESS/BITS; again, or a list with commas, for more) "
             "whose X-Forwarded-For names the client: the limits per address are then the client's",
             "", [&options](const std::string& value) {
                 std::string_view rest = value;
                 // Works on a copy that starts from the proxies already taken: a repeated option
                 // adds to the earlier ones, and a list with one bad entry changes nothing.
                 TrustedProxies added = options.trustedProxies;
                 while (true) {
                     const auto comma = rest.find(',');
                     // An empty entry is refused too, so a trailing comma makes the whole value an
                     // error: after the last comma the rest is "", which add() does not take.
                     if (!added.add(rest.substr(0, comma))) return std::string("is not an IPv4 or IPv6 address or network");
                     if (comma == std::string_view::npos) break;
                     rest.remove_prefix(comma + 1);
                 }
                 options.trustedProxies = added;
                 return std::string();
             })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    d.valued("--fleet-id", "SYMBOL",
             "This relay's name in a fleet: one symbol of the room codes' alphabet, which begins every code it makes",
             "", [&options](const std::string& value) {
                 const std::string_view alphabet = online::kCodeAlphabet;
                 // A lower-case letter is raised to upper case before the look-up. The cast is
                 // needed because toupper() is undefined for negative char values. A value that is
                 // not exactly one character long gives 0, which is refused below.
                 const char symbol = value.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(value[0]))) : 0;
                 if (symbol == 0 || alphabet.find(symbol) == std::string_view::npos) {
                     return "is not one symbol of " + std::string(alphabet);
                 }
                 options.fleetId = symbol;
                 return std::string();
             });
    d.valued("--key", "FILE",
             "The file of the key that signs seats (made, for this user alone, when there is none): a relay started "
             "again with it, or a fleet that shares it, gives players their seats back",
             "", [&options](const std::string& value) {
                 // Only an empty name is refused here; the file is neither opened nor made during
                 // the parse.
                 if (value.empty()) return std::string("is no file name");
                 options.keyFile = value;
                 return std::string();
             });
    // The 0 is stored as it is, so whoever reads `threads` has to turn it into a number of loops.
    d.count("--threads", options.threads, 0, 1024,
            "Event loops, each on a thread of its own, among which the rooms are shared; 0 for one for each core "
            "this process may run on");
    d.count("--rooms", limits.rooms, 1, kMostCount, "Rooms at most");
    d.count("--rooms-per-address", limits.roomsPerAddress, 1, kMostCount,
            "Rooms made from one address (an IPv6 /64) and not over, at most");
    d.count("--watchers", limits.watchersPerRoom, 0, 1000, "Watchers a room at most");
    d.count("--watchers-per-address", limits.watchersPerAddress, 1, 1000, "Watchers of one room from one address at most");
    d.count("--per-address", limits.connectionsPerAddress, 1, kMostCount,
            "Connections from one address (an IPv6 /64) at most");
    // A room needs two.
    d.count("--connections", limits.connections, 2, kMostCount, "Connections in all at most");
    // The upper bound is also the default in Limits, so this option can only lower the size.
    d.count("--message-bytes", limits.messageBytes, 64, net::kLargestMessage, "The longest message taken");
    d.real("--rate", limits.messagesPerSecond, false, kMostRate, "messages a second",
           "Messages a second a connection may send");
    d.real("--burst", limits.messageBurst, false, kMostRate, "messages", "Messages a connection may send at once");
    d.real("--byte-rate", limits.bytesPerSecond, false, kMostRate, "bytes a second",
           "Bytes a second a connection may send");
    d.real("--byte-burst", limits.byteBurst, false, kMostRate, "bytes", "Bytes a connection may send at once");
    d.real("--http-rate", limits.requestsPerSecond, false, kMostRate, "requests a second",
           "Web requests a second one address may make");
    d.real("--http-burst", limits.requestBurst, false, kMostRate, "requests", "Web requests one address may make at once");
    d.seconds("--handshake-timeout", limits.handshakeSeconds, false,
              "Seconds from a connection to the room it asks for, and for a clean close");
    d.seconds("--idle-timeout", limits.idleSeconds, false, "Seconds without a message before a connection is closed");
    // Zero is allowed for this wait, for --ended-grace and for --guess-delay. It brings
    // Limits::tickSeconds() down to its floor of 0.005 seconds, not to 0.
    d.seconds("--grace", limits.graceSeconds, true,
              "Seconds a player's seat may stay empty (the maker away) before the room ends");
    d.seconds("--ended-grace", limits.endedSeconds, true, "Seconds a room lives after its game ended");
    d.count("--stream-keys", limits.streamKeys, 1, kMostCount, "Keys a room's kept stream holds at most");
    d.mebibytes("--stream-memory", limits.streamBytes, "MiB all rooms' kept streams may take");
    d.mebibytes("--stream-memory-per-address", limits.streamBytesPerAddress,
                "MiB the kept streams of the rooms made from one address may take");
    d.real("--poll-rate", limits.pollsPerSecond, false, kMostRate, "polls a second",
           "Polls a room's stream may hold for each second the room has lived (a game polls 250 at most)");
    d.count("--guesses", limits.freeGuesses, 0, kMostCount,
            "Wrong room codes or seats from one address answered at once; those after wait");
    d.count("--guesses-refused", limits.refusedGuesses, 1, kMostCount,
            "Wrong ones after which the address is refused");
    d.seconds("--guess-delay", limits.guessDelaySeconds, true, "Seconds a slowed answer waits");
    d.seconds("--guess-forget", limits.guessForgetSeconds, false, "Seconds after which one wrong guess is forgotten");
    // This flag and --quiet are not triggered as they are met: they take no value that could be
    // wrong, so their place among the errors does not matter.
    app.add_flag_callback("--latency", [&options] { options.latency = true; },
                          "Keep the time from a message's arrival to its forward's write; print p50 and p99 on "
                          "SIGUSR1 and at the end");
    app.add_flag_callback("--quiet", [&options] { options.quiet = true; },
                          "No log of rooms, players and refusals on standard error");
}

// Limits that are each in range but together make no relay.
std::optional<std::string> together(const Limits& limits) {
    // Checked after the parse because either option may come later on the line. A burst of 1000
    // with messages of 2000 bytes is refused; equal values pass, as one longest message then just
    // fits.
    if (limits.byteBurst < static_cast<double>(limits.messageBytes)) {
        return "--byte-burst (" + numberText(limits.byteBurst) + ") is below --message-bytes (" +
               std::to_string(limits.messageBytes) + "): the longest message would never pass";
    }
    return std::nullopt;
}

Exit unusable(const std::string& what) { return usageError(kProgram, what); }

}  // namespace

// Returns options only when the whole line was good; otherwise the Exit carries what to print,
// where to print it and the status, and nothing is printed here.
std::variant<ServerOptions, Exit> parseRelayCommandLine(int argc, const char* const* argv) {
    ServerOptions options;
    CLI::App app("tarven-relay: rooms for playing Tarven online (a WebSocket at /play), and the web build's files",
                 kProgram);
    app.set_help_flag();  // our own, answered as soon as it is met
    app.allow_extras();   // told here, in their turn on the line
    // An option given twice takes the last, so that a script may add to another's options.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
    // Must follow the settings above: option_defaults() reaches only options added after it, and
    // the built-in help flag has to be gone before declare() adds one of the same name.
    // --trust-proxy then replaces the TakeLast policy with its own.
    declare(app, options);

    // CLI11 takes them last first.
    const std::vector<std::string> line(argv + std::min(argc, 1), argv + argc);
    // `line` keeps the typed order for describeRefusal(); only this copy is reversed. The min()
    // above skips the program's name, and with argc 0 it gives an empty line, not a range that
    // ends before it starts.
    std::vector<std::string> args(line.rbegin(), line.rend());
    // Held back, not returned from the handlers, because a stray argument met before the stop has
    // to be told first.
    std::optional<Exit> stop;
    // CallForHelp and CallForVersion derive from ParseError, so their handlers must stand before
    // its own, or help would be reported as a refusal.
    try {
        app.parse(std::move(args));
    } catch (const CLI::CallForHelp&) {
        stop = Exit{0, OutputStream::Stdout, app.help()};
    } catch (const CLI::CallForVersion& version) {
        stop = Exit{0, OutputStream::Stdout, std::string(version.what()) + "\n"};
    } catch (const BadArgument& bad) {
        stop = unusable(bad.what);
    } catch (const CLI::ParseError& error) {
        stop = unusable(describeRefusal(app, error, line));
    }
    // When the parse stopped early, remaining() holds just the strays met up to then, so they
    // stood before the cause of the stop. "stray --port x" reports the stray, "--port x stray" the
    // port.
    if (const std::optional<std::string> stray = describeStrays(app.remaining())) return unusable(*stray);
    if (stop) return *stop;
    // Reached only after a full parse, when the limits hold their final values.
    if (const std::optional<std::string> wrong = together(options.limits)) return unusable(*wrong);
    return options;
}

}  // namespace tarven::relay
