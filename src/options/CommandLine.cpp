/*
 * Turns the arguments into an Options record, or into an Exit holding what to print and the status
 * to end with. declare() gives CLI11 a callback for each option, which checks the value and writes
 * it into the record, or throws BadArgument to stop the parse. parseCommandLine() turns whatever
 * was thrown into an Exit, lets a stray argument go before it, and only then checks the
 * combinations that need the whole line. relayFor() works on a finished record and settles which
 * relay address to use.
 */
#include "options/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "commandline/CommandLineWords.h"
#include "online/RoomLinks.h"
#include "settings/Settings.h"
#include "stream/NetMessages.h"
#include "stream/RoomCode.h"

#ifndef TARVEN_VERSION
#error "TARVEN_VERSION comes from the CMake project's version"
#endif

namespace tarven {
namespace {

const std::string kProgram = "tarven";

// Thrown from an option's callback. CLI11 runs each callback as it meets the option, so
// the parse stops at the first argument that is wrong.
struct BadArgument {
    // The whole message but for the program's name, which unusable() hands over separately.
    std::string what;
};

// Digits only: no sign, no spaces. A number too big for an int reads as INT_MAX, which
// every range here refuses as too big.
std::optional<int> digits(std::string_view text) {
    // The test for empty text is needed by itself: all_of is true of an empty range, and "" would
    // read as 0.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves `value` untouched when the number does not fit, so without this case a
    // huge number would read as 0.
    return result.ec == std::errc::result_out_of_range ? INT_MAX : value;
}

// "1:05" as 65 seconds: minutes, a colon, two digits of seconds below 60.
std::optional<int> minutesAndSeconds(std::string_view text) {
    const std::size_t colon = text.find(':');
    // The colon and two more characters must end the text: "1:5" leaves 2 and "1:005" leaves 4, so
    // both are refused.
    if (colon == std::string_view::npos || text.size() - colon != 3) return std::nullopt;
    const std::optional<int> minutes = digits(text.substr(0, colon));
    const std::optional<int> seconds = digits(text.substr(colon + 1));
    // The limit on minutes comes before the multiplication, so that the INT_MAX digits() gives for
    // a huge number cannot overflow it. The longest time that passes is 1440:59, or 86459 seconds.
    if (!minutes || !seconds || *seconds >= 60 || *minutes > 24 * 60) return std::nullopt;
    return *minutes * 60 + *seconds;
}

// Checks the form only: "960x720" splits at the x into 960 and 720, while "960x720x2" fails
// because "720x2" is not all digits. The caller checks the range, and a side too big for an int
// arrives there as INT_MAX.
std::optional<PixelSize> windowSize(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> width = digits(text.substr(0, x));
    const std::optional<int> height = digits(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return PixelSize{*width, *height};
}

// The one way to another machine an option names, if any: --host, --join, --online or
// --watch.
std::optional<std::string> networkOption(const Options& options) {
    // The order of these tests does not matter for a record filled by declare(), as claimNetwork()
    // keeps a second way from being stored. A Maker and a Guest both count as --online.
    if (options.hostPort) return "--host";
    if (options.join) return "--join";
    if (options.room) return options.room->role == online::Role::Watcher ? "--watch" : "--online";
    return std::nullopt;
}

// Another machine is asked for by `name`: refused when one was already asked for by
// another option. The two are named in one order whatever the line's.
void claimNetwork(const Options& options, const std::string& name) {
    // Has to run before the caller stores its own value. With "--join h --host", storing the port
    // first would make networkOption() answer "--host", which equals `name`, and the clash would
    // go unnoticed.
    const std::optional<std::string> given = networkOption(options);
    // The same option given again is no clash, and its later value replaces the earlier one.
    if (!given || *given == name) return;
    static const std::vector<std::string> order = {"--host", "--join", "--online", "--watch"};
    // For "--watch CODE --host", `given` is --watch and `name` is --host; --host stands first in
    // `order`, so the message reads "--host and --watch", as it does for the line the other way
    // round.
    const bool givenFirst = std::find(order.begin(), order.end(), *given) < std::find(order.begin(), order.end(), name);
    throw BadArgument{(givenFirst ? *given : name) + " and " + (givenFirst ? name : *given) +
                      " cannot be used together"};
}

// A room's code as typed after --online or --watch.
std::string roomCode(const std::string& option, const std::string& value) {
    const std::optional<std::string> code = online::parseRoomCode(value);
    if (!code) {
        throw BadArgument{option + ": " + inQuotes(value) + " is not a room's code (" +
                          std::to_string(online::kCodeLength) + " letters and digits)"};
    }
    // What parseRoomCode() made of the text is kept, not the text as typed.
    return *code;
}

// A flag: `apply` runs each time it is given.
CLI::Option* flag(CLI::App& app, const std::string& name, const std::string& help, std::function<void()> apply) {
    // Without trigger_on_parse CLI11 would hold the callbacks back until it had read the whole
    // line, and the first wrong argument would no longer be the one that decides.
    return app.add_flag_callback(name, std::move(apply), help)->trigger_on_parse();
}

// An option with a value: `apply` stores the value in the record, or says what is wrong
// with it ("is not ...") and stores nothing.
CLI::Option* valued(CLI::App& app, const std::string& name, const std::string& valueName, const std::string& help,
                    std::function<std::string(const std::string&)> apply) {
    // `name` and `apply` are held by value because the callback runs during the parse, long after
    // this call has returned.
    auto read = [name, apply = std::move(apply)](const std::string& value) {
        // An empty string from `apply` means the value was taken. A fault that is not about the
        // value alone, such as two options that clash, is thrown by `apply` itself and so goes
        // without this prefix.
        if (std::string fault = apply(value); !fault.empty()) {
            throw BadArgument{name + ": " + inQuotes(value) + " " + fault};
        }
    };
    return app.add_option_function<std::string>(name, std::move(read), help)->type_name(valueName)->trigger_on_parse();
}

// Every option of the program. A new one is a field in Options (a setting's, in its
// overrides) and a call here.
void declare(CLI::App& app, Options& options) {
    // The exception leaves through app.parse() and is caught in parseCommandLine(), so nothing
    // after --help on the line is looked at.
    flag(app, "-h,--help", "Print this help and exit", [] { throw CLI::CallForHelp(); });
    app.set_version_flag("--version", kProgram + " " + TARVEN_VERSION, "Print the version and exit")->trigger_on_parse();

    const auto screen = [&options](bool fullscreen) {
        // The inner callback refers to the record itself, not to `screen`, so it may outlive this
        // helper; the record has to live until the parse is over.
        return [&options, fullscreen] {
            std::optional<bool>& given = options.overrides.fullscreen;
            // An empty value means neither flag has come yet. Giving the same flag twice passes.
            if (given && *given != fullscreen) {
                throw BadArgument{"--fullscreen and --window cannot be used together"};
            }
            given = fullscreen;
        };
    };
    flag(app, "--fullscreen", "Play fullscreen", screen(true));
    flag(app, "--window", "Play in a window", screen(false));

    const std::string sizes = std::to_string(kSmallestWindow.width) + "x" + std::to_string(kSmallestWindow.height) +
                              " to " + std::to_string(kLargestWindowSide) + "x" +
                              std::to_string(kLargestWindowSide);
    valued(app, "--size", "WxH", "Window size in pixels, from " + sizes,
           [&options, sizes](const std::string& value) -> std::string {
               const std::optional<PixelSize> size = windowSize(value);
               // Two faults are told apart: "960" has the wrong form, while a well-formed size
               // outside the limits gets the message that names them.
               if (!size) return "is not a width and a height in pixels, such as 960x720";
               if (!isAllowedWindowSize(size->width, size->height)) return "is not a size from " + sizes;
               options.overrides.windowSize = size;
               return {};
           });

    // The range is the settings file's own.
    const WholeRange volumes = wholeRangeOf("volume");
    const std::string volumeRange = std::to_string(volumes.least) + " to " + std::to_string(volumes.most);
    valued(app, "--volume", "N", "Sound volume, from " + std::to_string(volumes.least) + " (silent) to " +
                                     std::to_string(volumes.most) + " (full)",
           [&options, volumes, volumeRange](const std::string& value) -> std::string {
               const std::optional<int> volume = digits(value);
               if (!volume || *volume < volumes.least || *volume > volumes.most) {
                   return "is not a whole number from " + volumeRange;
               }
               options.overrides.volume = volume;
               return {};
           });
    flag(app, "--mute", "Play without sound", [&options] { options.overrides.mute = true; });

    valued(app, "--record", "FILE", "Record the game into FILE (the last ten games are kept anyway)",
           [&options](const std::string& value) -> std::string {
               if (value.empty()) return "is not a file name";
               // Tested here and again under --play, since either option may come first; both
               // places give the same words.
               if (options.replay) throw BadArgument{"--record and --play cannot be used together"};
               options.recordTo = value;
               return {};
           });
    valued(app, "--share", "FILE", "Print a link to the page that plays the recorded game in FILE (the game is in the link)",
           [&options](const std::string& value) -> std::string {
               if (value.empty()) return "is not a file name";
               options.share = value;
               return {};
           });
    valued(app, "--page", "URL", "With --share: the page the link opens (the relay's page of --server when not given)",
           [&options](const std::string& value) -> std::string {
               // Only the scheme is looked at. Whether --share was given too cannot be known until
               // the line has been read to its end.
               if (!value.starts_with("http://") && !value.starts_with("https://")) return "is not a page's address, such as https://HOST/";
               options.page = value;
               return {};
           });
    valued(app, "--play", "FILE", "Replay the recorded game in FILE, or in a game's link; Escape ends it",
           [&options](const std::string& value) -> std::string {
               if (value.empty()) return "is not a file name";
               if (options.recordTo) throw BadArgument{"--record and --play cannot be used together"};
               options.replay = value;
               return {};
           });
    const std::string port = std::to_string(net::kDefaultPort);
    // Declared without valued() because the value may be left out: expected(0, 1) allows that, and
    // the callback then gets an empty string, which stands for the default port.
    app.add_option_function<std::string>(
           "--host",
           [&options](const std::string& value) {
               const std::optional<int> number = value.empty() ? net::kDefaultPort : digits(value);
               if (!number || *number < 1 || *number > 65535) {
                   throw BadArgument{"--host: " + inQuotes(value) + " is not a port from 1 to 65535"};
               }
               claimNetwork(options, "--host");
               options.hostPort = number;
           },
           "Play Yellow here and wait for the other player to join, on PORT (" + port + " when not given)")
        ->type_name("[PORT]")
        ->expected(0, 1)
        ->trigger_on_parse();
    valued(app, "--join", "HOST[:PORT]", "Join the game of HOST and play Green (port " + port + " when not given)",
           [&options](const std::string& value) -> std::string {
               // Refuses a missing host (":7000") and a missing port ("host:"). A port that is
               // there is not checked at this point.
               if (value.empty() || value.front() == ':' || value.back() == ':') return "is not a host or host:port";
               claimNetwork(options, "--join");
               options.join = value;
               return {};
           });
    app.add_option_function<std::string>(
           "--online",
           [&options](const std::string& value) {
               // --online and --watch fill the same field, so the claim must see the role stored
               // earlier before it is overwritten below.
               claimNetwork(options, "--online");
               if (value.empty()) {
                   options.room = RoomAsked{online::Role::Maker, {}};
               } else {
                   options.room = RoomAsked{online::Role::Guest, roomCode("--online", value)};
               }
           },
           "Play online: make a room on the relay and play Yellow (its code and link are printed); "
           "with CODE, join that room and play Green")
        ->type_name("[CODE]")
        ->expected(0, 1)
        ->trigger_on_parse();
    valued(app, "--watch", "CODE", "Watch the game in room CODE on the relay",
           [&options](const std::string& value) -> std::string {
               claimNetwork(options, "--watch");
               // roomCode() throws before the assignment takes place, so a bad code leaves `room`
               // as it was.
               options.room = RoomAsked{online::Role::Watcher, roomCode("--watch", value)};
               return {};
           });
    const std::string relayPort = std::to_string(online::kDefaultRelayPort);
    valued(app, "--server", "URL",
           "The relay for --online and --watch: ws://HOST:PORT or wss://HOST:PORT (a relay's own port is " + relayPort +
               "); remembered",
           [&options, relayPort](const std::string& value) -> std::string {
               // playUrl() serves only as a test here: the address is stored as typed, and
               // relayFor() converts it when it is needed.
               if (!online::playUrl(value)) return "is not a relay's address, such as ws://HOST:" + relayPort;
               options.server = value;
               return {};
           });
    flag(app, "--headless", "With --play: replay without a window, as fast as it goes, and print its digest",
         [&options] { options.headless = true; });
    valued(app, "--gif", "OUT.gif", "With --play and --headless: write the game as an animated GIF at its own pace",
           [&options](const std::string& value) -> std::string {
               if (value.empty()) return "is not a file name";
               options.gif = value;
               return {};
           });
    const auto gameTime = [](std::optional<int>& into) {
        return [&into](const std::string& value) -> std::string {
            // Writes the field before the result is judged. A bad time leaves it empty, and the
            // message returned makes valued() throw, which ends the parse.
            into = minutesAndSeconds(value);
            return into ? "" : "is not a time of the game such as 1:05";
        };
    };
    valued(app, "--from", "M:SS", "With --gif: from this time of the game (the start when not given)",
           gameTime(options.gifFrom));
    valued(app, "--to", "M:SS", "With --gif: to this time of the game (the end when not given)", gameTime(options.gifTo));
    valued(app, "--gif-scale", "N", "With --gif: the picture N times 320 x 240, from 1 to 8 (2 when not given)",
           [&options](const std::string& value) -> std::string {
               const std::optional<int> scale = digits(value);
               // At the largest scale, 8, the picture is 2560 x 1920.
               if (!scale || *scale < 1 || *scale > 8) return "is not a whole number from 1 to 8";
               options.gifScale = scale;
               return {};
           });
    valued(app, "--computer", "SIDE", "The computer plays SIDE: yellow, green, both (it plays itself) or none",
           [&options](const std::string& value) -> std::string {
               // "none" is stored as a value of its own, unlike an option that was not given,
               // which leaves the field empty. parseCommandLine() relies on the difference.
               options.overrides.computer = computerSidesNamed(value);
               return options.overrides.computer ? "" : "is not yellow, green, both or none";
           });
    valued(app, "--strength", "LEVEL",
           "How well the computer plays: 1 (easy) to 5 (hard), 3 (normal) when not given; easy, normal and hard "
           "name 1, 3 and 5",
           [&options](const std::string& value) -> std::string {
               options.overrides.strength = strengthNamed(value);
               return options.overrides.strength ? "" : "is not 1 to 5, easy, normal or hard";
           });
}

Exit unusable(const std::string& what) { return usageError(kProgram, what); }

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    Options options;
    CLI::App app("Tarven: a two-player artillery game, at one keyboard or across the network", kProgram);
    app.set_help_flag();  // our own, which answers as soon as it is met, as --version does
    app.allow_extras();   // reported here, in their turn on the line
    // These defaults reach only options added afterwards, so they must be set before declare().
    // TakeLast lets an option be repeated, and disable_flag_override refuses a flag with a
    // contrary value, such as --mute=false.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
    app.footer("In the game, F1 shows the keys and a menu: a new game, a recorded one, the volume, fullscreen.\n"
               "Options hold for this run only: the settings file keeps what it has, but for --server, which\n"
               "it remembers. The players of a new game chosen in that menu are remembered for the next run.\n"
               "While a replay plays: Space pauses and resumes, + and - double and halve the speed (1/4x to\n"
               "16x), Right and Left go to the next and previous shot, Page Down and Page Up to the next and\n"
               "previous shop visit, Home to the start, End to the end; a click on the timeline jumps there.");
    declare(app, options);

    // CLI11 takes the arguments last first.
    const std::vector<std::string> line(argv + std::min(argc, 1), argv + argc);
    // `line` keeps the order as typed for describeRefusal(), while this reversed copy is given
    // away to the parser.
    std::vector<std::string> args(line.rbegin(), line.rend());

    std::optional<Exit> stop;
    // CLI11 derives CallForHelp and CallForVersion from ParseError, so their handlers must stand
    // before the one for ParseError, or --help would be reported as a fault.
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
    // What CLI11 could not place came before wherever it stopped.
    if (const std::optional<std::string> stray = describeStrays(app.remaining())) return unusable(*stray);
    // Held back until the strays were looked at: in "tarven foo --help" the stray "foo" is met
    // first, so it is reported and the help is not printed.
    if (stop) return *stop;
    // The checks from here on wait for the end of the parse because options may come in any order:
    // "--headless --play FILE" is as good as the reverse.
    if (options.headless && !options.replay) return unusable("--headless needs --play FILE");
    // Testing for --headless is enough, since the check above has made sure that it comes with
    // --play.
    if (options.gif && !options.headless) return unusable("--gif needs --play FILE --headless");
    if (options.page && !options.share) return unusable("--page needs --share FILE");
    if (options.share && (options.replay || options.recordTo || networkOption(options))) {
        return unusable("--share cannot be used with another game");
    }
    if ((options.gifFrom || options.gifTo || options.gifScale) && !options.gif) {
        // One option is named even when several lack --gif: the scale first, then --from, then
        // --to.
        return unusable(std::string(options.gifScale ? "--gif-scale" : options.gifFrom ? "--from" : "--to") +
                        " needs --gif OUT.gif");
    }
    // Equal times are refused as well, as no stretch of the game would lie between them: "--from
    // 1:05 --to 1:05" compares 65 with 65.
    if (options.gifFrom && options.gifTo && *options.gifTo <= *options.gifFrom) {
        return unusable("--to must come after --from");
    }
    const std::optional<std::string> network = networkOption(options);
    if (options.replay && network) return unusable("--play cannot be used with " + *network);
    // The computer plays at one keyboard: not in a replay, nor across the network.
    const std::optional<ComputerSides>& computer = options.overrides.computer;
    // "--computer none" may go with a replay or a network game, as it asks for no computer player.
    // Only the command line's own choice is tested, not what the settings file holds.
    if (computer && *computer != ComputerSides::None && (options.replay || network)) {
        // `network` can be read here when there is no replay, because the condition above needs
        // one of the two.
        return unusable("--computer cannot be used with " + (options.replay ? std::string("--play") : *network));
    }
    return options;
}

std::variant<std::string, Exit> relayFor(const Options& options, const std::string& remembered) {
    // Both branches are existing strings, so this binds to one of them without a copy.
    const std::string& server = options.server ? *options.server : remembered;
    // A --server taken by parseCommandLine() has passed this same test already, so for such a
    // record a failure here comes from the remembered address: none, or one playUrl() does not
    // accept.
    if (const std::optional<std::string> url = online::playUrl(server)) return *url;
    // Names the option the player typed, so that the message fits the line; a record without a
    // room falls to --online.
    const std::string option = options.room && options.room->role == online::Role::Watcher ? "--watch" : "--online";
    return Exit{kUsageErrorStatus, OutputStream::Stderr,
                kProgram + ": " + option + " needs a relay: name one with --server ws://HOST:PORT (it is remembered)\n"};
}

}  // namespace tarven
