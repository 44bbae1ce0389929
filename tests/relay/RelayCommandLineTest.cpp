// The real tarven-relay's command line: a mistake ends it with status 2 and one line
// saying what is wrong, ranges in words, as tarven does.
#include <gtest/gtest.h>

#include <algorithm>

#include "RelayProcess.h"

namespace tarven::relay::test {
namespace {

// Each case starts the relay through runRelay and checks its status and both of its streams. The
// checks are EXPECTs, so one failing case does not hide those after it.
TEST(RelayCommandLine, AMistakeEndsWithStatusTwoAndOneLineSayingWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        // Sought anywhere in the error output, so a case may give just a part of the message, as
        // the one with the very long --rooms number does.
        const char* says;
    };
    // Many values sit just outside their range, such as 65536 for a port up to 65535 or 1001
    // watchers of at most 1000. A --byte-burst of 100 is refused for being below the
    // --message-bytes in force, 16384 when none is given. The last case passes a real escape byte
    // and expects it back spelled out as \x1b, so that a bad argument cannot steer the terminal.
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--port=1", "--frobnicate=2"}, "unknown option '--frobnicate'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--port"}, "--port needs a value (PORT)"},
        {{"--quiet=yes"}, "--quiet takes no value"},
        {{"--port", "65536"}, "--port: '65536' is not a port from 0 to 65535"},
        {{"--port", "-1"}, "--port: '-1' is not a port from 0 to 65535"},
        {{"--grace", "-1"}, "--grace: '-1' is not a number of seconds from 0 to 86400"},
        {{"--grace", "nan"}, "--grace: 'nan' is not a number of seconds from 0 to 86400"},
        {{"--grace", "1e999"}, "--grace: '1e999' is not a number of seconds from 0 to 86400"},
        {{"--idle-timeout", "0"}, "--idle-timeout: '0' is not a number of seconds above 0, up to 86400"},
        {{"--handshake-timeout", "inf"}, "--handshake-timeout: 'inf' is not a number of seconds above 0, up to 86400"},
        {{"--rooms", "0"}, "--rooms: '0' is not a whole number of 1 or more"},
        {{"--rooms", "1.5"}, "--rooms: '1.5' is not a whole number of 1 or more"},
        {{"--rooms", "99999999999999999999999"}, "is not a whole number of 1 or more"},
        {{"--connections", "1"}, "--connections: '1' is not a whole number of 2 or more"},
        {{"--per-address", "0"}, "--per-address: '0' is not a whole number of 1 or more"},
        {{"--watchers", "1001"}, "--watchers: '1001' is not a whole number from 0 to 1000"},
        {{"--message-bytes", "10"}, "--message-bytes: '10' is not a whole number from 64 to 16384"},
        {{"--rate", "0"}, "--rate: '0' is not a number of messages a second above 0, up to 1000000000"},
        {{"--stream-keys", "0"}, "--stream-keys: '0' is not a whole number of 1 or more"},
        {{"--guesses-refused", "0"}, "--guesses-refused: '0' is not a whole number of 1 or more"},
        {{"--byte-burst", "100"}, "--byte-burst (100) is below --message-bytes (16384)"},
        {{"--bind", "example.org"}, "--bind: 'example.org' is not an IPv4 or IPv6 address"},
        {{"--web", "/no/such/folder"}, "--web: '/no/such/folder' is not a folder"},
        {{"--rooms", "\x1b[2J"}, "--rooms: '\\x1b[2J' is not a whole number"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.arguments) line += word + " ";
        // Names the failing case by its arguments, as the checks below are the same for all of
        // them.
        SCOPED_TRACE(line);
        const RelayRun run = runRelay(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.output.empty()) << run.output;
        // Exactly one newline, so the complaint and the pointer to --help sought below must share
        // a line.
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        // An rfind limited to position 0 matches only at the very start, so this means "begins
        // with".
        EXPECT_EQ(run.errors.rfind("tarven-relay: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("see 'tarven-relay --help'"), std::string::npos) << run.errors;
    }
}

TEST(RelayCommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    const RelayRun help = runRelay({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.errors.empty());
    // This pins the default too: changing the 60 seconds of grace in the help means changing it
    // here.
    EXPECT_NE(help.output.find("--grace SECONDS=60"), std::string::npos) << help.output;
    const RelayRun version = runRelay({"--version"});
    EXPECT_EQ(version.status, 0);
    // Only the name and the space after it are checked, so a new version number does not break the
    // test.
    EXPECT_EQ(version.output.rfind("tarven-relay ", 0), 0u) << version.output;
}

}  // namespace
}  // namespace tarven::relay::test
