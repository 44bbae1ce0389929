/*
 * Checks how parseCommandLine turns arguments into one of two results: Options when the game is to
 * run, or an Exit with a status, a stream and a text when the program ends at once. Tables of
 * cases go through parse, which puts a program name in front, and the result is compared with the
 * expected one. describe and PrintTo make a failing case readable. A further table hands the
 * parsed Options to relayFor together with a remembered address, and the last test calls the
 * parser with no arguments at all.
 */
#include "options/CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "stream/NetMessages.h"

namespace tarven {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// Options and not in the unnamed one below. Without it a failed comparison would not show the
// options in this form.
void PrintTo(const Options& o, std::ostream* out) {
    const SettingsOverrides& given = o.overrides;
    // Three states need three texts: "-" is an option not given, which differs from a given false.
    // --window gives false for fullscreen, while an empty command line gives nothing.
    const auto flag = [](const std::optional<bool>& value) { return value ? (*value ? "true" : "false") : "-"; };
    *out << "{fullscreen " << flag(given.fullscreen) << ", size ";
    // The optional must be tested before it is read; a size not given prints as "-", like the
    // other values.
    if (given.windowSize) {
        *out << given.windowSize->width << "x" << given.windowSize->height;
    } else {
        *out << "-";
    }
    *out << ", volume " << (given.volume ? std::to_string(*given.volume) : "-") << ", mute " << flag(given.mute)
         << ", computer " << (given.computer ? nameOf(*given.computer) : "-") << ", strength "
         << (given.strength ? nameOf(*given.strength) : "-") << ", room ";
    // The role is printed as its number, with the code after it. A Maker has an empty code, so
    // nothing follows the space.
    if (o.room) {
        *out << static_cast<int>(o.room->role) << " " << o.room->code;
    } else {
        *out << "-";
    }
    *out << ", server " << o.server.value_or("-") << "}";
}

namespace {

using Args = std::vector<const char*>;

// The arguments after the program's name.
CommandLine parse(Args args, const char* program = "tarven") {
    // By the convention of main the first entry is the program's name, so it goes in front of the
    // case's arguments. args is a copy, which leaves the table's own list as it was for describe.
    args.insert(args.begin(), program);
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

// The brackets show where each argument begins and ends, so that an empty one or one with a space
// can be seen: "--record" and "best game.tarven" give "tarven [--record] [best game.tarven]".
std::string describe(const Args& args) {
    std::string out = "tarven";
    for (const char* arg : args) out += std::string(" [") + arg + "]";
    return out;
}

// Without a newline find gives npos and substr then takes the whole text, so this works for a text
// that lacks its line ending too. Whether the ending is there has to be checked apart.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// False is a value given, not the default: fullscreen(false) is what --window must yield, and it
// is not equal to Options{}.
Options fullscreen(bool on) {
    Options o;
    o.overrides.fullscreen = on;
    return o;
}
Options sized(int width, int height) {
    Options o;
    o.overrides.windowSize = PixelSize{width, height};
    return o;
}
// Level 0 is also a value given, and differs from leaving the volume out.
Options volume(int level) {
    Options o;
    o.overrides.volume = level;
    return o;
}
Options muted() {
    Options o;
    o.overrides.mute = true;
    return o;
}

// Arguments that must let the game run, with the complete Options they must give. What a case does
// not set in expected has to stay at its default.
struct RunCase {
    Args args;
    Options expected;
};

// Every expected value starts from a default Options and sets just what its arguments ask for, so
// the comparison also catches an option that changes a field belonging to another.
TEST(CommandLine, RunsTheGameWithWhatWasGivenAndNothingElse) {
    Options everything;
    everything.overrides.fullscreen = true;
    everything.overrides.windowSize = PixelSize{1280, 960};
    everything.overrides.volume = 35;
    everything.overrides.mute = true;
    Options recording;
    recording.recordTo = "best game.tarven";
    Options replay;
    replay.replay = "game.tarven";
    // Copied from the replay because --headless is accepted only along with --play. The table
    // gives the two in both orders, so that need can only be judged once all arguments are read.
    Options headlessReplay = replay;
    headlessReplay.headless = true;
    Options hosting;
    // --host may stand without a value and then means the default port; with 9000 after it, that
    // port is used.
    hosting.hostPort = net::kDefaultPort;
    Options hostingOn9000;
    hostingOn9000.hostPort = 9000;
    Options joining;
    joining.join = "192.168.1.5:9000";
    // The server stays empty unless the case names one, so a room asked for without --server must
    // not get an address filled in by the parser.
    const auto room = [](online::Role role, const char* code, std::optional<std::string> server = std::nullopt) {
        Options o;
        o.room = RoomAsked{role, code};
        o.server = std::move(server);
        return o;
    };
    // --server alone is a complete command line: the game runs with the address noted and no room
    // asked for.
    Options relayOnly;
    relayOnly.server = "wss://relay.example";

    // A value may come as the next argument or after "=", and both forms must give the same. The
    // limits themselves are accepted: sizes 320x240 and 16384x16384, volumes 0 and 100. Giving the
    // same option twice is no clash, as with --window or --online. Room codes are stored in
    // capitals without dashes or spaces, so "k7m2-qxr" becomes "K7M2QXR".
    const RunCase cases[] = {
        {{}, Options{}},
        {{"--"}, Options{}},
        {{"--fullscreen"}, fullscreen(true)},
        {{"--window"}, fullscreen(false)},
        {{"--window", "--window"}, fullscreen(false)},
        {{"--size", "960x720"}, sized(960, 720)},
        {{"--size=1920X1080"}, sized(1920, 1080)},
        {{"--size", "320x240"}, sized(320, 240)},
        {{"--size", "16384x16384"}, sized(16384, 16384)},
        {{"--volume", "0"}, volume(0)},
        {{"--volume=100"}, volume(100)},
        {{"--volume", "10", "--volume", "20"}, volume(20)},  // the last one counts
        {{"--mute"}, muted()},
        {{"--mute", "--fullscreen", "--volume", "35", "--size", "1280x960"}, everything},
        {{"--record", "best game.tarven"}, recording},
        {{"--play", "game.tarven"}, replay},
        {{"--play=game.tarven", "--headless"}, headlessReplay},
        {{"--headless", "--play", "game.tarven"}, headlessReplay},
        {{"--host"}, hosting},
        {{"--host", "9000"}, hostingOn9000},
        {{"--host=9000"}, hostingOn9000},
        {{"--join", "192.168.1.5:9000"}, joining},
        {{"--online"}, room(online::Role::Maker, "")},
        {{"--online", "--server", "ws://127.0.0.1:7437"}, room(online::Role::Maker, "", "ws://127.0.0.1:7437")},
        // A code as a person types it, read as the relay spells it.
        {{"--online", "k7m2-qxr"}, room(online::Role::Guest, "K7M2QXR")},
        {{"--online=K7M 2QXR"}, room(online::Role::Guest, "K7M2QXR")},
        {{"--watch", "k7m2qxr", "--server=wss://relay.example/play"},
         room(online::Role::Watcher, "K7M2QXR", "wss://relay.example/play")},
        {{"--online", "--online"}, room(online::Role::Maker, "")},
        {{"--server", "wss://relay.example"}, relayOnly},
        {{"--computer", "green"}, [] { Options o; o.overrides.computer = ComputerSides::Green; return o; }()},
        {{"--computer=both", "--strength", "hard"},
         [] {
             // A table entry needs a finished Options, so a lambda called on the spot builds the
             // ones that no helper above covers.
             Options o;
             o.overrides.computer = ComputerSides::Both;
             o.overrides.strength = Strength::Hard;
             return o;
         }()},
        {{"--strength", "easy"}, [] { Options o; o.overrides.strength = Strength::Easy; return o; }()},
        {{"--strength", "normal"}, [] { Options o; o.overrides.strength = Strength::Normal; return o; }()},
        {{"--strength=4"}, [] { Options o; o.overrides.strength = Strength::Tough; return o; }()},
    };
    for (const RunCase& c : cases) {
        const CommandLine result = parse(c.args);
        // This must be an ASSERT, since std::get<Options> further down throws when the result is
        // an Exit. The message reads the Exit, which is fine because it is evaluated only when the
        // check has failed.
        ASSERT_TRUE(std::holds_alternative<Options>(result))
            << describe(c.args) << " exits: " << std::get<Exit>(result).text;
        // An EXPECT lets the loop go on, so one run can report several wrong cases.
        EXPECT_EQ(std::get<Options>(result), c.expected) << describe(c.args);
    }
}

// Arguments that must end the program, and how. For Stderr firstLine is the whole message; for
// Stdout more text may follow it, as it does in the usage.
struct ExitCase {
    // An option that needs a value takes the next argument whatever it looks like. --host and
    // --online can do without one, and leave a following option alone: "--host", "--join", "a" is
    // a clash of two options, not a bad port.
    Args args;
    int status;
    OutputStream stream;
    // Held without its newline, since the test compares it with what firstLine() cuts from the
    // text.
    std::string firstLine;
};

const std::string kHelpFirstLine = "Tarven: a two-player artillery game, at one keyboard or across the network";
const std::string kVersion = std::string("tarven ") + TARVEN_VERSION;

// Usage errors share one frame, so the table spells out just the middle: "--mute takes no value"
// becomes "tarven: --mute takes no value; see 'tarven --help'".
std::string refused(const std::string& what) { return "tarven: " + what + "; see 'tarven --help'"; }

// Arguments are read from left to right and the first that is wrong, or asks for help or
// the version, decides.
TEST(CommandLine, EndsTheProgramWithoutAWindow) {
    constexpr OutputStream out = OutputStream::Stdout;
    constexpr OutputStream err = OutputStream::Stderr;
    constexpr int bad = kUsageErrorStatus;
    // Names must match in full and in case, so --vol and --Mute are unknown. Each value is checked
    // as it is read: 10 followed by 200 is refused, although the first was good. A clash names its
    // pair in a fixed order, whichever came first. For sizes, a text of the wrong form and a size
    // out of range have separate messages; "99999999999x720" has the right form and must count as
    // out of range, however large the number is.
    const ExitCase cases[] = {
        {{"--help"}, 0, out, kHelpFirstLine},
        {{"-h"}, 0, out, kHelpFirstLine},
        {{"--help", "--bogus"}, 0, out, kHelpFirstLine},
        {{"--help", "--volume", "150"}, 0, out, kHelpFirstLine},
        {{"--fullscreen", "--help", "--window"}, 0, out, kHelpFirstLine},
        {{"--version"}, 0, out, kVersion},
        {{"--version", "--help"}, 0, out, kVersion},

        {{"--bogus"}, bad, err, refused("unknown option '--bogus'")},
        {{"--bogus=1"}, bad, err, refused("unknown option '--bogus'")},
        {{"-x"}, bad, err, refused("unknown option '-x'")},
        {{"--Mute"}, bad, err, refused("unknown option '--Mute'")},
        {{"--vol", "5"}, bad, err, refused("unknown option '--vol'")},
        {{"960x720"}, bad, err, refused("unexpected argument '960x720'")},
        {{""}, bad, err, refused("unexpected argument ''")},
        {{"--", "--help"}, bad, err, refused("unexpected argument '--help'")},
        {{"--bogus", "--help"}, bad, err, refused("unknown option '--bogus'")},
        {{"--bogus", "--volume", "150"}, bad, err, refused("unknown option '--bogus'")},
        {{"--volume", "150", "--bogus"}, bad, err, refused("--volume: '150' is not a whole number from 0 to 100")},
        {{"--volume", "150", "--help"}, bad, err, refused("--volume: '150' is not a whole number from 0 to 100")},

        {{"--fullscreen", "--window"}, bad, err, refused("--fullscreen and --window cannot be used together")},
        {{"--window", "--mute", "--fullscreen"}, bad, err,
         refused("--fullscreen and --window cannot be used together")},

        {{"--volume", "101"}, bad, err, refused("--volume: '101' is not a whole number from 0 to 100")},
        {{"--computer", "red"}, bad, err, refused("--computer: 'red' is not yellow, green, both or none")},
        {{"--strength", "Hard"}, bad, err, refused("--strength: 'Hard' is not 1 to 5, easy, normal or hard")},
        {{"--strength", "6"}, bad, err, refused("--strength: '6' is not 1 to 5, easy, normal or hard")},
        {{"--strength", "0"}, bad, err, refused("--strength: '0' is not 1 to 5, easy, normal or hard")},
        {{"--volume", "-5"}, bad, err, refused("--volume: '-5' is not a whole number from 0 to 100")},
        {{"--volume", "2.5"}, bad, err, refused("--volume: '2.5' is not a whole number from 0 to 100")},
        {{"--volume", "+5"}, bad, err, refused("--volume: '+5' is not a whole number from 0 to 100")},
        {{"--volume", "99999999999"}, bad, err,
         refused("--volume: '99999999999' is not a whole number from 0 to 100")},
        {{"--volume", "loud"}, bad, err, refused("--volume: 'loud' is not a whole number from 0 to 100")},
        {{"--volume", "10", "--volume", "200"}, bad, err,
         refused("--volume: '200' is not a whole number from 0 to 100")},
        // A value is taken as it comes, even when it looks like an option.
        {{"--volume", "--mute"}, bad, err, refused("--volume: '--mute' is not a whole number from 0 to 100")},
        {{"--volume", "1\n2"}, bad, err, refused("--volume: '1\\x0a2' is not a whole number from 0 to 100")},
        {{"--volume"}, bad, err, refused("--volume needs a value (N)")},
        {{"--mute", "--volume="}, bad, err, refused("--volume needs a value (N)")},

        {{"--size", "319x240"}, bad, err, refused("--size: '319x240' is not a size from 320x240 to 16384x16384")},
        {{"--size", "320x239"}, bad, err, refused("--size: '320x239' is not a size from 320x240 to 16384x16384")},
        {{"--size", "16385x720"}, bad, err,
         refused("--size: '16385x720' is not a size from 320x240 to 16384x16384")},
        {{"--size", "960x16385"}, bad, err,
         refused("--size: '960x16385' is not a size from 320x240 to 16384x16384")},
        {{"--size", "99999999999x720"}, bad, err,
         refused("--size: '99999999999x720' is not a size from 320x240 to 16384x16384")},
        {{"--size", "960x"}, bad, err,
         refused("--size: '960x' is not a width and a height in pixels, such as 960x720")},
        {{"--size", "960*720"}, bad, err,
         refused("--size: '960*720' is not a width and a height in pixels, such as 960x720")},
        {{"--size", "960x720x2"}, bad, err,
         refused("--size: '960x720x2' is not a width and a height in pixels, such as 960x720")},
        {{"--size", " 960x720"}, bad, err,
         refused("--size: ' 960x720' is not a width and a height in pixels, such as 960x720")},
        {{"--size", "-960x720"}, bad, err,
         refused("--size: '-960x720' is not a width and a height in pixels, such as 960x720")},
        {{"--size"}, bad, err, refused("--size needs a value (WxH)")},

        {{"--record", "a", "--play", "b"}, bad, err, refused("--record and --play cannot be used together")},
        {{"--play", "b", "--record", "a"}, bad, err, refused("--record and --play cannot be used together")},
        {{"--headless"}, bad, err, refused("--headless needs --play FILE")},
        {{"--record", "a", "--headless"}, bad, err, refused("--headless needs --play FILE")},
        {{"--play"}, bad, err, refused("--play needs a value (FILE)")},
        {{"--record="}, bad, err, refused("--record needs a value (FILE)")},

        {{"--host", "0"}, bad, err, refused("--host: '0' is not a port from 1 to 65535")},
        {{"--host", "65536"}, bad, err, refused("--host: '65536' is not a port from 1 to 65535")},
        {{"--host", "lan"}, bad, err, refused("--host: 'lan' is not a port from 1 to 65535")},
        {{"--host", "--join", "a"}, bad, err, refused("--host and --join cannot be used together")},
        {{"--join", "a", "--host"}, bad, err, refused("--host and --join cannot be used together")},
        {{"--join"}, bad, err, refused("--join needs a value (HOST[:PORT])")},
        {{"--join", ":9000"}, bad, err, refused("--join: ':9000' is not a host or host:port")},
        {{"--host", "--play", "a"}, bad, err, refused("--play cannot be used with --host")},
        {{"--computer", "green", "--host"}, bad, err, refused("--computer cannot be used with --host")},
        {{"--join", "a", "--computer", "both"}, bad, err, refused("--computer cannot be used with --join")},
        {{"--play", "a", "--computer", "yellow"}, bad, err, refused("--computer cannot be used with --play")},

        {{"--online", "K7M2QX"}, bad, err, refused("--online: 'K7M2QX' is not a room's code (7 letters and digits)")},
        {{"--online", "K7M2QXR8"}, bad, err,
         refused("--online: 'K7M2QXR8' is not a room's code (7 letters and digits)")},
        {{"--watch", "K7M2QX0"}, bad, err, refused("--watch: 'K7M2QX0' is not a room's code (7 letters and digits)")},
        {{"--watch"}, bad, err, refused("--watch needs a value (CODE)")},
        {{"--online", "--watch", "K7M2QXR"}, bad, err, refused("--online and --watch cannot be used together")},
        {{"--watch", "K7M2QXR", "--online"}, bad, err, refused("--online and --watch cannot be used together")},
        {{"--online", "--host"}, bad, err, refused("--host and --online cannot be used together")},
        {{"--join", "a", "--watch", "K7M2QXR"}, bad, err, refused("--join and --watch cannot be used together")},
        {{"--online", "--play", "a"}, bad, err, refused("--play cannot be used with --online")},
        {{"--watch", "K7M2QXR", "--computer", "green"}, bad, err, refused("--computer cannot be used with --watch")},
        {{"--server", "http://relay.example"}, bad, err,
         refused("--server: 'http://relay.example' is not a relay's address, such as ws://HOST:7437")},
        {{"--server", "ws://relay.example/lobby"}, bad, err,
         refused("--server: 'ws://relay.example/lobby' is not a relay's address, such as ws://HOST:7437")},
        {{"--server", "ws://"}, bad, err, refused("--server: 'ws://' is not a relay's address, such as ws://HOST:7437")},
        {{"--server"}, bad, err, refused("--server needs a value (URL)")},

        {{"--mute=yes"}, bad, err, refused("--mute takes no value")},
        {{"--fullscreen=false"}, bad, err, refused("--fullscreen takes no value")},
        {{"--help=1"}, bad, err, refused("--help takes no value")},
    };
    // The cases share no state, as each is parsed anew, so rows can be added or moved freely.
    for (const ExitCase& c : cases) {
        const CommandLine result = parse(c.args);
        // Has to stop the test here, because std::get<Exit> on the next line throws if the result
        // holds Options.
        ASSERT_TRUE(std::holds_alternative<Exit>(result)) << describe(c.args) << " runs the game";
        // A reference into result, so it is good only for this turn of the loop.
        const Exit& exit = std::get<Exit>(result);
        EXPECT_EQ(exit.status, c.status) << describe(c.args);
        EXPECT_EQ(exit.stream, c.stream) << describe(c.args);
        EXPECT_EQ(firstLine(exit.text), c.firstLine) << describe(c.args);
        // back() on an empty string is undefined behaviour, so an empty text must end the test
        // before the next check.
        ASSERT_FALSE(exit.text.empty()) << describe(c.args);
        // firstLine() drops the newline, so the comparison above would pass without one; the text
        // has to bring its own.
        EXPECT_EQ(exit.text.back(), '\n') << describe(c.args);
        // An error must be exactly one line, which the first-line check alone would not notice.
        // This is also why the newline in the value "1\n2" has to be printed as "\x0a": printed
        // raw, it would split the message.
        if (c.stream == OutputStream::Stderr) {
            EXPECT_EQ(exit.text, c.firstLine + "\n") << describe(c.args) << ": more than one line";
        }
    }
}

// Passes a program path unlike the usual name, to show that the usage text does not take its name
// from argv[0].
TEST(CommandLine, UsageNamesTheProgramAndDescribesEveryOption) {
    // Started by another file name, it is still "tarven" to its user.
    const CommandLine result = parse({"--help"}, "build/bin/tarven-debug");
    ASSERT_TRUE(std::holds_alternative<Exit>(result));
    const std::string& usage = std::get<Exit>(result).text;
    // The newlines at both ends make this match a complete line, with nothing before or after it.
    EXPECT_NE(usage.find("\nUsage: tarven [OPTIONS]\n"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("tarven-debug"), std::string::npos) << usage;

    // Each entry is the spelling of an option with the name of its value. The space at the end
    // asks for a gap before the description, and keeps a longer name from matching.
    for (const char* option : {"-h,--help ", "--version ", "--fullscreen ", "--window ", "--size WxH ",
                               "--volume N ", "--mute ", "--record FILE ", "--play FILE ",
                               "--headless ", "--host [PORT] ", "--join HOST[:PORT] ", "--online [CODE] ",
                               "--watch CODE ", "--server URL "}) {
        // Matches only at the start of a line behind two spaces, so an option merely mentioned in
        // another's description does not count.
        const std::size_t at = usage.find(std::string("\n  ") + option);
        // The position is used for cutting out the line below, so a missing option has to stop the
        // test.
        ASSERT_NE(at, std::string::npos) << option << " is missing from:\n" << usage;
        // at is the newline before the line, so the line starts at at + 1 and the length runs up
        // to the next newline. If none follows, npos leaves a very large length and substr takes
        // all the rest.
        const std::string line = usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
        // Starts behind the two spaces and the option: "--mute " has 7 characters, so the search
        // begins at 9. Finding nothing but spaces from there on means the description is missing.
        EXPECT_NE(line.find_first_not_of(' ', 2 + std::string(option).size()), std::string::npos)
            << "no description: " << line;
    }
}

// A room goes through the relay the command line names, else the one the settings
// remember; with neither, one line says how to name one.
TEST(CommandLine, ARoomGoesThroughTheRelayGivenElseTheOneRemembered) {
    // Begins with a space because the option that asked for the room is put before it, --online or
    // --watch.
    const std::string howTo = " needs a relay: name one with --server ws://HOST:PORT (it is remembered)\n";
    struct Case {
        Args args;
        // The address from the settings; empty stands for none remembered.
        std::string remembered;
        // Either the address to connect to or the Exit that ends the program, the two results
        // relayFor can give.
        std::variant<std::string, Exit> relay;
    };
    const Case cases[] = {
        {{"--online", "--server", "ws://10.0.0.2:7437"}, "", std::string("ws://10.0.0.2:7437/play")},
        {{"--online", "--server", "wss://relay.example/"}, "ws://old.example:7437",
         std::string("wss://relay.example/play")},
        {{"--online", "K7M2QXR"}, "ws://old.example:7437/play", std::string("ws://old.example:7437/play")},
        {{"--watch", "K7M2QXR"}, "ws://[::1]:7437", std::string("ws://[::1]:7437/play")},
        {{"--online"}, "", Exit{kUsageErrorStatus, OutputStream::Stderr, "tarven: --online" + howTo}},
        {{"--online", "K7M2QXR"}, "", Exit{kUsageErrorStatus, OutputStream::Stderr, "tarven: --online" + howTo}},
        {{"--watch", "K7M2QXR"}, "", Exit{kUsageErrorStatus, OutputStream::Stderr, "tarven: --watch" + howTo}},
    };
    for (const Case& c : cases) {
        const CommandLine result = parse(c.args);
        // A room without a relay must still parse: the parser does not know the settings, so the
        // lack shows only in relayFor.
        ASSERT_TRUE(std::holds_alternative<Options>(result)) << describe(c.args);
        EXPECT_EQ(relayFor(std::get<Options>(result), c.remembered), c.relay) << describe(c.args);
    }
}

// With a count of 0 the pointer is null, so the parser must not step over a program name that is
// not there.
TEST(CommandLine, WithoutArgumentsAtAllTheGameRuns) {
    // A program may be started with no argv[0] at all.
    const CommandLine result = parseCommandLine(0, nullptr);
    ASSERT_TRUE(std::holds_alternative<Options>(result));
    // The same result as for a program name alone, which is the first case of the table of runs.
    EXPECT_EQ(std::get<Options>(result), Options{});
}

}  // namespace
}  // namespace tarven
