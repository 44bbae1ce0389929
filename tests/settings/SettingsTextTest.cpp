/*
 * Checks the settings text in both directions: formatSettings turns a Settings into TOML text, and
 * parseSettings turns text back into settings plus a list of warnings. The round-trip cases feed
 * the one into the other, the written-file cases pin the exact text, and the parse cases start
 * from text as a person might type it. The bad-line cases put one fault into a known good file,
 * then expect one warning and the good settings with just that fault's loss. The builder functions
 * return a fresh Settings at each call, so a case can change its own without touching another.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "settings/Settings.h"

namespace tarven {
namespace {

// Goes to parseSettings beside the text and comes back at the head of each expected warning, as in
// "tarven: conf/settings.toml:1: ". Some tests below spell that path out in full, so a change here
// needs the same change there.
constexpr std::string_view kFile = "conf/settings.toml";

// std::getline drops the '\n' and gives no extra empty line for a final one: "a\n\nb\n" becomes
// "a", "" and "b". A '\r' would stay at the end of its line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The computer's sides and strength are left at their defaults here, so the text made from this
// holds no live computer or strength line. The tests that compare written text list these values
// literally and must change with them.
Settings everythingSet() {
    Settings s;
    s.desktop.fullscreen = true;
    s.desktop.windowSize = PixelSize{1280, 960};
    s.desktop.volume = 35;
    s.desktop.mute = true;
    s.desktop.swapPads = true;
    s.server = "ws://relay.example:7437";
    s.page = "https://games.example/tarven/";
    // The order counts: the bindings are written in the order they stand in this list, and the
    // expected texts below list them that way.
    s.keys = {{"shop.yellow.up", "w"}, {"battle.green.fire", "kp 4"}};
    return s;
}

// --- Writing and reading back -------------------------------------------------------

struct RoundTrip {
    const char* name;
    Settings settings;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be shown as a dump of the object's bytes, not by its name.
void PrintTo(const RoundTrip& trip, std::ostream* out) { *out << trip.name; }

class SettingsRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(SettingsRoundTrip, ReadsBackWhatWasWritten) {
    // The expected side is the original Settings and not a second text, so a value that the writer
    // drops or the reader misreads shows up as a difference.
    const auto loaded = parseSettings(formatSettings(GetParam().settings), kFile);
    // Compared with an empty list, not tested with empty(), so that a failure prints the warnings
    // themselves.
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    EXPECT_EQ(loaded.settings, GetParam().settings);
}

// The dots divide a binding's name into parts, and a TOML part with a space or with nothing in it
// must be quoted: "odd name.with spaces" has two such parts, and "shop..empty part" has an empty
// one in the middle. The last binding's key is an empty string, which must come back as a binding
// with empty text and not vanish.
Settings oddKeys() {
    Settings s;
    // Text that TOML must escape, and names whose parts need quotes, all on one line each.
    s.keys = {{"shop.yellow.up", "\""},
              {"shop.yellow.down", "\\"},
              {"battle.green.fire", "line\nbreak\ttab"},
              {"placement.yellow.drop", "é"},
              {"odd name.with spaces", "x"},
              {"shop..empty part", ""}};
    return s;
}

// The lower ends of both ranges belong to them: these values must read back without a warning,
// while the bad-line cases show a width of 319 and a volume of -1 refused.
Settings smallestWindowSilent() {
    Settings s;
    s.desktop.windowSize = kSmallestWindow;
    s.desktop.volume = 0;
    return s;
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold no spaces or punctuation. The lambdas called on the spot build a Settings that differs
// from the defaults in one place, inside the argument list.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsRoundTrip,
                         ::testing::Values(RoundTrip{"Defaults", Settings{}},
                                           RoundTrip{"EverythingSet", everythingSet()},
                                           RoundTrip{"KeysNeedingQuotes", oddKeys()},
                                           RoundTrip{"SmallestWindowSilent", smallestWindowSilent()},
                                           RoundTrip{"ComputerPlaysGreenHard",
                                                     [] {
                                                         Settings s;
                                                         s.computer = {ComputerSides::Green, Strength::Hard};
                                                         return s;
                                                     }()},
                                           RoundTrip{"TwoPlayersButAStrengthChosen",
                                                     [] {
                                                         Settings s;
                                                         // The sides stay at none. A writer that left the
                                                         // choice out whenever the computer plays no side
                                                         // would lose the strength, and this case would read
                                                         // back the default one.
                                                         s.computer.strength = Strength::Easy;
                                                         return s;
                                                     }()},
                                           RoundTrip{"SecureRelayInBrackets",
                                                     [] {
                                                         Settings s;
                                                         // An IPv6 address has colons of its own, so the port
                                                         // starts after the closing bracket. The text must
                                                         // come back letter for letter, with the port 443
                                                         // kept although it is the usual one for wss.
                                                         s.server = "wss://[2001:db8::7]:443/play";
                                                         return s;
                                                     }()},
                                           RoundTrip{"LargestWindow",
                                                     [] {
                                                         Settings s;
                                                         // The upper end is allowed for both sides at once;
                                                         // one pixel more is refused, as WindowTooTall shows
                                                         // with 16385.
                                                         s.desktop.windowSize = PixelSize{kLargestWindowSide, kLargestWindowSide};
                                                         return s;
                                                     }()}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pins the names, the order and the spelling of the live lines, but not the wording of the
// comments, which SettingsWritten covers. The names in the text are not those of the fields:
// swapPads is written as swap_gamepads.
TEST(SettingsFormat, ReadsAsAPersonWouldWriteIt) {
    const auto lines = linesOf(formatSettings(everythingSet()));
    ASSERT_FALSE(lines.empty());
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "starts with".
    EXPECT_EQ(lines.front().rfind("# ", 0), 0u) << "the file opens with a comment saying what it is";

    std::vector<std::string> settingLines;
    for (const auto& line : lines) {
        // The test for an empty line must come first, since front() on an empty string is
        // undefined.
        if (!line.empty() && line.front() != '#') {
            settingLines.push_back(line);
        }
    }
    EXPECT_EQ(settingLines, (std::vector<std::string>{
                                "fullscreen = true",
                                "window_size = [1280, 960]",
                                "volume = 35",
                                "mute = true",
                                "swap_gamepads = true",
                                "server = \"ws://relay.example:7437\"",
                                "page = \"https://games.example/tarven/\"",
                                "keys.shop.yellow.up = \"w\"",
                                "keys.battle.green.fire = \"kp 4\"",
                            }));
}

// The whole file as players have it: the header, each setting under its comment, the
// ones left out shown as examples, the rebindings last. A change here is a change that
// every player's file shows.
struct WrittenFile {
    const char* name;
    Settings settings;
    // What follows kHeader. It begins with "\n", which makes the blank line between the header and
    // the first setting's comment.
    const char* text;
};

void PrintTo(const WrittenFile& file, std::ostream* out) { *out << file.name; }

// The same for any settings, so it is kept once and put before each case's text. It ends with the
// newline of its last comment line and brings no blank line of its own.
constexpr const char* kHeader =
    "# Tarven's settings, remembered between games.\n"
    "#\n"
    "# Tarven writes this file when a setting changes in the game; you may edit it too\n"
    "# while the game is not running. One setting a line, as name = value (TOML). A line\n"
    "# the game cannot use is reported when it starts, and that setting keeps its\n"
    "# default. Comments added here are not kept when the game writes the file again.\n";

class SettingsWritten : public ::testing::TestWithParam<WrittenFile> {};

TEST_P(SettingsWritten, AsPlayersHaveIt) {
    // Compares the whole text, so blank lines, the final newline and the order of the parts count
    // as much as the values do.
    EXPECT_EQ(formatSettings(GetParam().settings), std::string(kHeader) + GetParam().text);
}

// The two cases show both forms of each optional setting. With the defaults, window_size,
// computer, strength, server and page stand as examples behind "# ", while fullscreen, volume,
// mute and swap_gamepads are live lines even at their default values. With all set, the examples
// give way to live lines in the same places, and the bindings follow the last comment.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsWritten,
    ::testing::Values(
        WrittenFile{"Defaults", Settings{},
                    "\n"
                    "# Start in fullscreen (true) or in a window (false); Alt+Enter or F11 switches.\n"
                    "fullscreen = false\n"
                    "\n"
                    "# The window's size in pixels, [width, height]; without it the game picks a size\n"
                    "# that suits the desktop.\n"
                    "# window_size = [960, 720]\n"
                    "\n"
                    "# The sound's volume, from 0 (silent) to 100 (full).\n"
                    "volume = 100\n"
                    "\n"
                    "# true: no sound at all.\n"
                    "mute = false\n"
                    "\n"
                    "# true: the first gamepad plays Green instead of Yellow.\n"
                    "swap_gamepads = false\n"
                    "\n"
                    "# The sides the computer plays: \"none\" (two players), \"yellow\", \"green\" or\n"
                    "# \"both\"; and how well: 1 (easy) to 5 (hard), 3 (normal) when left out.\n"
                    "# computer = \"green\"\n"
                    "# strength = 3\n"
                    "\n"
                    "# The relay that online games go through (--online, --watch), as \"ws://HOST:PORT\"\n"
                    "# or \"wss://HOST:PORT\"; --server sets it.\n"
                    "# server = \"ws://relay.example:7437\"\n"
                    "\n"
                    "# A web page that serves the game, for the link a room's maker gives (it names the\n"
                    "# relay when it is not the page's own). Without it the link is the relay's own page,\n"
                    "# when the relay serves one (tarven-relay --web), else only the room's code is given.\n"
                    "# page = \"https://games.example/tarven/\"\n"
                    "\n"
                    "# Key rebindings, one a line, as keys.<binding> = \"<key>\": for example\n"
                    "# keys.shop.yellow.up = \"w\". A binding not named here keeps its default key.\n"},
        WrittenFile{"EverythingSet",
                    [] {
                        Settings s = everythingSet();
                        // everythingSet() leaves this choice out, so it is added here.
                        // Strength::Hard must come out as the number 5, not as a word.
                        s.computer = {ComputerSides::Both, Strength::Hard};
                        return s;
                    }(),
                    "\n"
                    "# Start in fullscreen (true) or in a window (false); Alt+Enter or F11 switches.\n"
                    "fullscreen = true\n"
                    "\n"
                    "# The window's size in pixels, [width, height]; without it the game picks a size\n"
                    "# that suits the desktop.\n"
                    "window_size = [1280, 960]\n"
                    "\n"
                    "# The sound's volume, from 0 (silent) to 100 (full).\n"
                    "volume = 35\n"
                    "\n"
                    "# true: no sound at all.\n"
                    "mute = true\n"
                    "\n"
                    "# true: the first gamepad plays Green instead of Yellow.\n"
                    "swap_gamepads = true\n"
                    "\n"
                    "# The sides the computer plays: \"none\" (two players), \"yellow\", \"green\" or\n"
                    "# \"both\"; and how well: 1 (easy) to 5 (hard), 3 (normal) when left out.\n"
                    "computer = \"both\"\n"
                    "strength = 5\n"
                    "\n"
                    "# The relay that online games go through (--online, --watch), as \"ws://HOST:PORT\"\n"
                    "# or \"wss://HOST:PORT\"; --server sets it.\n"
                    "server = \"ws://relay.example:7437\"\n"
                    "\n"
                    "# A web page that serves the game, for the link a room's maker gives (it names the\n"
                    "# relay when it is not the page's own). Without it the link is the relay's own page,\n"
                    "# when the relay serves one (tarven-relay --web), else only the room's code is given.\n"
                    "page = \"https://games.example/tarven/\"\n"
                    "\n"
                    "# Key rebindings, one a line, as keys.<binding> = \"<key>\": for example\n"
                    "# keys.shop.yellow.up = \"w\". A binding not named here keeps its default key.\n"
                    "keys.shop.yellow.up = \"w\"\n"
                    "keys.battle.green.fire = \"kp 4\"\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sides and the strength are one choice: either both are written or neither.
TEST(SettingsFormat, AStrengthAloneWritesTheWholeChoice) {
    Settings s;
    s.computer.strength = Strength::Easy;
    // The leading "\n" ties the match to the start of a line, so the example "# strength = 3"
    // cannot satisfy it. The two lines must also stand together: sides that are still none are
    // written as "none" because the strength, 1 for Easy, was changed.
    EXPECT_NE(formatSettings(s).find("\ncomputer = \"none\"\nstrength = 1\n"), std::string::npos);
}

// A default Settings has no window size. Writing a number for it would fix the size at the next
// start, where the game would otherwise pick one to suit the desktop.
TEST(SettingsFormat, ADesktopChosenWindowLeavesOnlyAnExample) {
    const std::string text = formatSettings(Settings{});
    for (const auto& line : linesOf(text)) {
        // A live line would begin with the name itself; the example begins with "# " and passes.
        EXPECT_NE(line.rfind("window_size", 0), 0u) << line;
    }
    EXPECT_NE(text.find("# window_size = ["), std::string::npos);
}

// --- Files as people write them ------------------------------------------------------

TEST(SettingsParse, TakesCommentsBlankLinesCrlfAByteOrderMarkAndAKeysTable) {
    // The first three bytes are the UTF-8 byte order mark. A hex escape in C++ takes in every hex
    // digit after it, so the text directly behind \xBF must not begin with 0-9 or a-f; the '#'
    // ends it. The last line has no line end, which must not cost its binding.
    const auto loaded = parseSettings(
        "\xEF\xBB\xBF# mine\r\n"
        "\r\n"
        "  volume = 7   # quiet\r\n"
        "fullscreen=true\r\n"
        "[keys]  # from here on, bindings\r\n"
        "shop.yellow.up = 'e'\r\n"
        "\r\n"
        "[keys.battle]\r\n"
        "green.fire = \"kp 5\"",
        kFile);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    EXPECT_FALSE(loaded.hadProblems());
    EXPECT_EQ(loaded.settings.desktop.volume, 7);
    EXPECT_TRUE(loaded.settings.desktop.fullscreen);
    // An ASSERT, because the lines below index into the list and would read past its end if a
    // binding were missing.
    ASSERT_EQ(loaded.settings.keys.size(), 2u);
    // The name is put together from the table's header and the key, without "keys.": under
    // [keys.battle], green.fire becomes battle.green.fire. The line number takes no part in the
    // comparison, as the bindings built here are given none.
    EXPECT_EQ(loaded.settings.keys[0], (KeyRebinding{"shop.yellow.up", "e"}));
    EXPECT_EQ(loaded.settings.keys[0].line, 6);
    EXPECT_EQ(loaded.settings.keys[1], (KeyRebinding{"battle.green.fire", "kp 5"}));
    EXPECT_EQ(loaded.settings.keys[1].line, 9);
}

// No text at all counts as a valid file, not as a failed read, so nothing is reported.
TEST(SettingsParse, AnEmptyFileGivesTheDefaults) {
    const auto loaded = parseSettings("", kFile);
    EXPECT_FALSE(loaded.hadProblems());
    EXPECT_EQ(loaded.settings, Settings{});
}

// The relay is one that --server would take; any other value is reported and none is
// used, and an empty one is none.
TEST(SettingsParse, TheServerIsARelaysAddressOrNone) {
    const std::string mustBe =
        "tarven: conf/settings.toml:1: server must be a relay's address in quotes, such as "
        "\"ws://relay.example:7437\"; using none";
    struct Case {
        const char* line;
        std::string server;
        std::vector<std::string> warnings;
    };
    // The edges lie close together: "/play" and a bare "/" are accepted after the host and
    // "/lobby" is not, and a good address inside an array is still the wrong type. An empty string
    // is a valid way to say none, so it brings no warning, unlike the refused values that give the
    // same result.
    const Case cases[] = {
        {"server = \"ws://relay.example:7437\"", "ws://relay.example:7437", {}},
        {"server = \"wss://relay.example/play\"", "wss://relay.example/play", {}},
        {"server = 'ws://[::1]:7437/'", "ws://[::1]:7437/", {}},
        {"server = \"\"", "", {}},
        {"server = \"http://relay.example:7437\"", "", {mustBe}},
        {"server = \"relay.example:7437\"", "", {mustBe}},
        {"server = \"ws://relay.example:7437/lobby\"", "", {mustBe}},
        {"server = 7437", "", {mustBe}},
        {"server = [\"ws://relay.example:7437\"]", "", {mustBe}},
    };
    for (const Case& c : cases) {
        const LoadedSettings loaded = parseSettings(std::string(c.line) + "\n", kFile);
        EXPECT_EQ(loaded.settings.server, c.server) << c.line;
        // The whole list is compared, so a second warning for the same line would fail as well.
        EXPECT_EQ(loaded.warnings, c.warnings) << c.line;
    }
    // The page is a web address, put in the room's link as it stands.
    EXPECT_EQ(parseSettings("page = \"https://games.example/tarven/\"\n", kFile).settings.page,
              "https://games.example/tarven/");
    // This text has no scheme in front and carries a '#'. It must leave the page empty with a
    // single warning, not be kept in part.
    const LoadedSettings bad = parseSettings("page = \"games.example/#x\"\n", kFile);
    EXPECT_EQ(bad.settings.page, "");
    EXPECT_EQ(bad.warnings, std::vector<std::string>{"tarven: conf/settings.toml:1: page must be a page's address in "
                                                     "quotes, such as \"https://games.example/tarven/\"; using none"});
}

// A strength is a level from 1 to 5; a file of before, with a name, still reads, easy,
// normal and hard as 1, 3 and 5, and is written back with the number.
TEST(SettingsParse, TheStrengthIsALevelOrItsOldName) {
    // The number 4 stands for Tough, which has no word among these cases; the words cover 1, 3 and
    // 5.
    const std::pair<const char*, Strength> cases[] = {
        {"strength = 1", Strength::Easy},     {"strength = 4", Strength::Tough},
        {"strength = \"easy\"", Strength::Easy}, {"strength = \"normal\"", Strength::Normal},
        {"strength = \"hard\"", Strength::Hard},
    };
    for (const auto& [line, strength] : cases) {
        const LoadedSettings loaded = parseSettings(std::string(line) + "\n", kFile);
        EXPECT_EQ(loaded.warnings, std::vector<std::string>{}) << line;
        EXPECT_EQ(loaded.settings.computer.strength, strength) << line;
    }
    Settings hard;
    // The word goes through the reader, and its result goes through the writer in a fresh
    // Settings. "hard" must therefore end as the line "strength = 5", matched from the start of a
    // line.
    hard.computer.strength = parseSettings("strength = \"hard\"\n", kFile).settings.computer.strength;
    EXPECT_NE(formatSettings(hard).find("\nstrength = 5\n"), std::string::npos);
}

// --- Bad lines: each costs itself and nothing else -----------------------------------

// Every value differs from its default, so a value lost to a neighbour's bad line shows.
const std::vector<std::string> kGoodLines = {
    "fullscreen = true",                  // 1
    "window_size = [800, 600]",           // 2
    "volume = 40",                        // 3
    "mute = true",                        // 4
    "swap_gamepads = true",               // 5
    "keys.shop.yellow.up = \"q\"",        // 6
    "keys.battle.green.fire = \"kp 4\"",  // 7
};

// What kGoodLines means once read, so the two must change together. The order of the bindings
// matters too: the cases that lose shop.yellow.up erase the first one.
Settings goodSettings() {
    Settings s;
    s.desktop.fullscreen = true;
    s.desktop.windowSize = PixelSize{800, 600};
    s.desktop.volume = 40;
    s.desktop.mute = true;
    s.desktop.swapPads = true;
    s.keys = {{"shop.yellow.up", "q"}, {"battle.green.fire", "kp 4"}};
    return s;
}

// One fault, with where it goes, what is said about it and what it costs. A replaced line loses
// its own value, so its setting falls back to the default; an inserted line leaves all the good
// ones in place.
struct BadLine {
    const char* name;
    // Also the line number that the warning must give. When the text spans several lines, that is
    // the number of its first.
    int line;            // 1-based: the good line it replaces, or where it goes in
    bool replaces;       // else it is inserted before that line (8: after the last)
    const char* text;    // may hold several lines
    const char* warning;  // part of what the warning says after "<file>:<line>: "
    // A plain function pointer: a lambda without captures converts to it, one with captures would
    // not. It changes the good settings into the expected ones.
    void (*standIn)(Settings&);  // what the defaults put back
};

void PrintTo(const BadLine& bad, std::ostream* out) { *out << bad.name; }

// For the inserted lines that cost no good value and add none.
void nothingLost(Settings&) {}

const BadLine kBadLines[] = {
    {"UnfinishedValue", 3, true, "volume = ", "cannot read this line (column 10: ", [](Settings& s) { s.desktop.volume = 100; }},
    {"UnterminatedString", 6, true, "keys.shop.yellow.up = \"q", "cannot read this line",
     [](Settings& s) { s.keys.erase(s.keys.begin()); }},
    {"TwoSettingsOnALine", 4, true, "mute = true swap_gamepads = false", "cannot read this line",
     [](Settings& s) { s.desktop.mute = false; }},
    {"NoName", 1, false, "= 3", "cannot read this line", nothingLost},
    {"ComputerOnNoSide", 8, false, "computer = \"red\"", "computer must be \"none\", \"yellow\", \"green\" or \"both\"",
     nothingLost},
    {"StrengthAboveTheTop", 8, false, "strength = 6",
     "strength must be a whole number from 1 to 5, or \"easy\", \"normal\" or \"hard\"; using 3", nothingLost},
    {"StrengthNumberInQuotes", 8, false, "strength = \"3\"", "strength must be a whole number from 1 to 5",
     nothingLost},
    {"NotUtf8", 8, false, "keys.shop.yellow.down = \"\xff\"", "cannot read this line", nothingLost},
    {"FlagAsText", 1, true, "fullscreen = \"yes\"", "fullscreen must be true or false; using false",
     [](Settings& s) { s.desktop.fullscreen = false; }},
    {"FlagAsNumber", 5, true, "swap_gamepads = 1", "swap_gamepads must be true or false; using false",
     [](Settings& s) { s.desktop.swapPads = false; }},
    {"FlagAsTable", 4, true, "mute.really = true", "mute must be true or false; using false",
     [](Settings& s) { s.desktop.mute = false; }},
    {"VolumeTooLoud", 3, true, "volume = 101", "volume must be a whole number from 0 to 100; using 100",
     [](Settings& s) { s.desktop.volume = 100; }},
    {"VolumeBelowSilent", 3, true, "volume = -1", "volume must be a whole number from 0 to 100; using 100",
     [](Settings& s) { s.desktop.volume = 100; }},
    {"VolumeFraction", 3, true, "volume = 40.5", "volume must be a whole number from 0 to 100; using 100",
     [](Settings& s) { s.desktop.volume = 100; }},
    {"VolumeHuge", 3, true, "volume = 9223372036854775807", "volume must be a whole number",
     [](Settings& s) { s.desktop.volume = 100; }},
    {"WindowOneNumber", 2, true, "window_size = 800",
     "window_size must be [width, height] in pixels, from [320, 240] to [16384, 16384]; using a size chosen for "
     "the desktop",
     [](Settings& s) { s.desktop.windowSize.reset(); }},
    {"WindowTooNarrow", 2, true, "window_size = [319, 600]", "window_size must be",
     [](Settings& s) { s.desktop.windowSize.reset(); }},
    {"WindowTooShort", 2, true, "window_size = [800, 199]", "window_size must be",
     [](Settings& s) { s.desktop.windowSize.reset(); }},
    {"WindowTooTall", 2, true, "window_size = [800, 16385]", "window_size must be",
     [](Settings& s) { s.desktop.windowSize.reset(); }},
    {"WindowThreeNumbers", 2, true, "window_size = [800, 600, 1]", "window_size must be",
     [](Settings& s) { s.desktop.windowSize.reset(); }},
    {"WindowAsText", 2, true, "window_size = [\"800\", \"600\"]", "window_size must be",
     [](Settings& s) { s.desktop.windowSize.reset(); }},
    {"KeyNotText", 6, true, "keys.shop.yellow.up = 5",
     "keys.shop.yellow.up must be a key in quotes, such as \"w\"; the binding keeps its default key",
     [](Settings& s) { s.keys.erase(s.keys.begin()); }},
    {"KeysNotATable", 8, false, "keys = \"w\"", "keys must hold key rebindings", nothingLost},
    {"UnknownName", 3, false, "colour = 3", "unknown setting colour; ignored", nothingLost},
    {"UnknownDottedName", 3, false, "sound.volume = 3", "unknown setting sound.volume; ignored", nothingLost},
    {"SettingTwice", 4, false, "volume = 90", "volume is already set on line 3; this line is ignored", nothingLost},
    {"BindingTwice", 8, false, "keys.shop.yellow.up = \"e\"",
     "keys.shop.yellow.up is already set on line 6; this line is ignored", nothingLost},
    // The lines under a table that is not ours are not ours either: one warning for all.
    {"UnknownTable", 8, false, "[display]   # mine\nfullscreen = false\nvolume = \"loud\"\n[keys]\nshop.yellow.down = \"s\"",
     "unknown table [display]; the lines under it are ignored",
     [](Settings& s) { s.keys.push_back({"shop.yellow.down", "s"}); }},
    {"ArrayOfTables", 8, false, "[[keys]]\nshop.yellow.up = \"e\"", "unknown table [[keys]]", nothingLost},
    {"BrokenHeader", 8, false, "[keys\nshop.yellow.up = \"e\"", "it and the lines under it are ignored",
     nothingLost},
};

class SettingsBadLine : public ::testing::TestWithParam<BadLine> {};

// Builds the file from the good lines with the one fault in it, parses it, then checks the warning
// first and the settings after it.
TEST_P(SettingsBadLine, WarnsOnceForItsLineAndUsesTheRest) {
    const BadLine& bad = GetParam();
    // A copy, because kGoodLines is shared by all the cases.
    std::vector<std::string> lines = kGoodLines;
    const auto at = lines.begin() + (bad.line - 1);
    if (bad.replaces) {
        *at = bad.text;
    } else {
        lines.insert(at, bad.text);
    }
    std::string text;
    for (const auto& line : lines) {
        // Each entry gets its line end here, so a case's text holds newlines between its lines but
        // none after the last.
        text += line + "\n";
    }

    const auto loaded = parseSettings(text, kFile);

    // Stops the test at any other count, since the checks below read the first warning. The count
    // also shows that lines after the fault were not reported along with it.
    ASSERT_EQ(loaded.warnings.size(), 1u) << ::testing::PrintToString(loaded.warnings);
    EXPECT_TRUE(loaded.hadProblems());
    const std::string prefix = "tarven: " + std::string(kFile) + ":" + std::to_string(bad.line) + ": ";
    // The prefix must stand at the start, with the exact line number; the case's own words may be
    // anywhere after it.
    EXPECT_EQ(loaded.warnings[0].rfind(prefix, 0), 0u) << loaded.warnings[0];
    EXPECT_NE(loaded.warnings[0].find(bad.warning), std::string::npos) << loaded.warnings[0];
    // A warning stays on one line even when the faulty text covers several.
    EXPECT_EQ(loaded.warnings[0].find('\n'), std::string::npos);

    Settings expected = goodSettings();
    bad.standIn(expected);
    // Compares every setting, so a neighbour lost to the bad line fails here although its warning
    // was right.
    EXPECT_EQ(loaded.settings, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsBadLine, ::testing::ValuesIn(kBadLines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsParse, ABadLineFirstLetsALaterGoodOneCount) {
    const auto loaded = parseSettings("volume = 500\nvolume = 20\n", kFile);
    EXPECT_EQ(loaded.warnings.size(), 1u);
    EXPECT_EQ(loaded.settings.desktop.volume, 20);
}

TEST(SettingsParse, EveryBadLineHasItsOwnWarning) {
    const auto loaded = parseSettings("volume = 500\nmute = 2\n\nwhat\nfullscreen = true\n", kFile);
    ASSERT_EQ(loaded.warnings.size(), 3u);
    EXPECT_NE(loaded.warnings[0].find(":1: volume"), std::string::npos);
    EXPECT_NE(loaded.warnings[1].find(":2: mute"), std::string::npos);
    EXPECT_NE(loaded.warnings[2].find(":4: cannot read"), std::string::npos);
    EXPECT_TRUE(loaded.settings.desktop.fullscreen);
}

}  // namespace
}  // namespace tarven
