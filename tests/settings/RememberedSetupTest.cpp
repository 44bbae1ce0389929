/*
 * Runs RememberedSetup on a real file in a temporary folder, along with computerForRun and
 * rememberServer, which settle what the command line changes. Times are plain numbers handed to
 * changed(), chose() and tick(), so no test has to wait. A change is written by the first tick
 * after it has rested, or at once by a tick whose last argument is true. Checks often compare
 * whole Settings values read back from the file, so a field saved by mistake shows as clearly as
 * one that was lost.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TempFolder.h"
#include "settings/RememberedSetup.h"

namespace tarven {
namespace {
namespace fs = std::filesystem;

// Gives the raw bytes, comments included. A missing file also reads as an empty string, so tests
// that care whether there is a file ask fs::exists.
std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// next line loads it.
void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// What the file held when the run began. Every field differs from the defaults and from
// playing(), so that a field written from the wrong place shows.
Settings remembered() {
    Settings s;
    s.desktop.windowSize = PixelSize{1024, 768};
    s.desktop.volume = 60;
    s.computer = {ComputerSides::Green, Strength::Hard};
    s.keys = {{"shop.yellow.up", "w"}};
    return s;
}

// The set-up while playing: the command line's, then the player's changes.
DesktopSetup playing() {
    DesktopSetup setup;
    setup.fullscreen = true;
    setup.windowSize = PixelSize{800, 600};
    setup.volume = 20;
    setup.mute = true;
    // No change in these tests names this field, so it must not turn up in what is saved. It would
    // if a change copied the whole set-up.
    setup.swapPads = true;
    return setup;
}

class RememberedSetupFile : public ::testing::Test {
protected:
    // Also requires that loading gives no warnings: whatever a save writes, the loader must accept
    // without complaint.
    Settings saved() const {
        const LoadedSettings loaded = loadSettings(file);
        EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
        return loaded.settings;
    }

    test::TempFolder folder;
    // Built from `folder`, which therefore has to stay declared above it.
    fs::path file = folder.path() / "settings.toml";
    std::vector<std::string> warned;
    RememberedSetup::Warn warn = [this](const std::string& line) { warned.push_back(line); };
};

struct ChangeCase {
    const char* name;
    SetupChange what;
    // The whole set-up at the moment of the change, of which only the field named by `what` may be
    // taken over.
    DesktopSetup now;
    void (*expect)(DesktopSetup&);  // what the change puts in the remembered set-up
};

TEST_F(RememberedSetupFile, TakesWhatThePlayerChangedAndNothingOfTheRest) {
    const ChangeCase cases[] = {
        {"fullscreen", SetupChange::Fullscreen, playing(), [](DesktopSetup& s) { s.fullscreen = true; }},
        {"window size", SetupChange::WindowSize, playing(),
         [](DesktopSetup& s) { s.windowSize = PixelSize{800, 600}; }},
        // A window the desktop sized keeps the size the player chose before.
        {"window size left to the desktop", SetupChange::WindowSize,
         [] {
             DesktopSetup now = playing();
             // With no size in the new set-up, the remembered 1024 by 768 must stay; it may not be
             // replaced by 800 by 600 or be cleared.
             now.windowSize.reset();
             return now;
         }(),
         [](DesktopSetup&) {}},
        {"volume", SetupChange::Volume, playing(), [](DesktopSetup& s) { s.volume = 20; }},
        {"mute", SetupChange::Mute, playing(), [](DesktopSetup& s) { s.mute = true; }},
    };
    for (const ChangeCase& c : cases) {
        Settings expected = remembered();
        c.expect(expected.desktop);

        RememberedSetup setup(file, remembered(), warn);
        setup.changed(c.what, c.now, 0.0);
        // The tick falls exactly at the end of the rest, and that moment must already count as
        // rested.
        setup.tick(SettingsSaver::kRestSeconds, false);
        EXPECT_EQ(setup.settings(), expected) << c.name;
        EXPECT_EQ(saved(), expected) << c.name;
        // Removed so that the next case cannot pass by reading this one's file.
        fs::remove(file);
    }
}

TEST_F(RememberedSetupFile, AFileThatCannotBeWrittenIsOneWarningForTheMainToPrint) {
    // A plain file where a folder is needed makes the save fail whatever rights the test runs
    // with.
    std::ofstream(folder.path() / "a-file") << "not a folder";
    RememberedSetup setup(folder.path() / "a-file" / "settings.toml", remembered(), warn);
    setup.changed(SetupChange::Volume, playing(), 10.0);
    // Both reasons to write hold here, the rest being over and the run ending, and still only one
    // warning may come.
    setup.tick(10.0 + SettingsSaver::kRestSeconds, true);
    ASSERT_EQ(warned.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with the text.
    EXPECT_EQ(warned[0].rfind("tarven: cannot save " + (folder.path() / "a-file" / "settings.toml").string() + ": ", 0), 0u)
        << warned[0];
}

TEST_F(RememberedSetupFile, WritesOnceTheChangesRestAndAtTheEndOnlyIfChangedSince) {
    RememberedSetup setup(file, remembered(), warn);
    setup.changed(SetupChange::Volume, playing(), 10.0);
    // Half a second after the change, which is still within the rest.
    setup.tick(10.5, false);
    EXPECT_FALSE(fs::exists(file)) << "written before the changes rested";
    setup.tick(10.0 + SettingsSaver::kRestSeconds, false);
    ASSERT_TRUE(fs::exists(file));

    // With the file gone, any later write shows itself by bringing it back.
    fs::remove(file);
    setup.tick(20.0, true);
    EXPECT_FALSE(fs::exists(file)) << "written again at the end with nothing changed since";

    setup.changed(SetupChange::Mute, playing(), 30.0);
    // Only 0.1 s after the change, so it is the end of the run that causes this write and not the
    // rest.
    setup.tick(30.1, true);
    EXPECT_EQ(saved().desktop.mute, true) << "a change just before the end is lost";
}

TEST_F(RememberedSetupFile, AFileWithProblemsStaysAsItIsUntilThePlayerChangesSomething) {
    const std::string mine = "volume = 30\nvolume_typo = 3\n";
    writeFile(file, mine);
    const LoadedSettings loaded = loadSettings(file);
    ASSERT_TRUE(loaded.hadProblems());

    RememberedSetup setup(file, loaded.settings, warn);
    // Both ticks come long after any rest, and the second one ends the run, but with no change
    // there is nothing to write.
    setup.tick(100.0, false);
    setup.tick(200.0, true);
    EXPECT_EQ(contentsOf(file), mine);

    RememberedSetup changing(file, loaded.settings, warn);
    changing.changed(SetupChange::Mute, playing(), 0.0);
    changing.tick(0.0, true);
    Settings expected = loaded.settings;
    expected.desktop.mute = true;
    // The first real change rewrites the file from the settings. The volume of 30 survives, while
    // the misspelt line is gone, or saved() would meet its warning again.
    EXPECT_EQ(saved(), expected);
}

// --- The computer's choice --------------------------------------------------------------

struct ChoiceCase {
    const char* name;
    ComputerChoice inFile;
    // Fills in the options for one case, starting from overrides with nothing given.
    void (*give)(SettingsOverrides&);
    ComputerChoice expected;
    bool warned;
};

// Like every other option, the command line's choice holds for its run: what the file
// keeps is what a save writes, whatever the run played.
TEST_F(RememberedSetupFile, TheCommandLinesChoiceHoldsForItsRunAndIsNeverWritten) {
    const ComputerChoice green = remembered().computer;
    const ComputerChoice none{};
    const ChoiceCase cases[] = {
        {"nothing given", green, [](SettingsOverrides&) {}, green, false},
        {"only the set-up given", green, [](SettingsOverrides& o) { o.volume = 5; }, green, false},
        {"other sides", green, [](SettingsOverrides& o) { o.computer = ComputerSides::Both; },
         {ComputerSides::Both, Strength::Hard}, false},
        {"two players", green, [](SettingsOverrides& o) { o.computer = ComputerSides::None; }, {ComputerSides::None, Strength::Hard},
         false},
        {"another strength for the file's sides", green, [](SettingsOverrides& o) { o.strength = Strength::Easy; },
         {ComputerSides::Green, Strength::Easy}, false},
        {"sides and strength", none,
         [](SettingsOverrides& o) {
             o.computer = ComputerSides::Yellow;
             o.strength = Strength::Hard;
         },
         {ComputerSides::Yellow, Strength::Hard}, false},
        {"a strength and no computer", none, [](SettingsOverrides& o) { o.strength = Strength::Hard; }, none, true},
        {"a strength for two players", green,
         [](SettingsOverrides& o) {
             o.computer = ComputerSides::None;
             o.strength = Strength::Easy;
         },
         none, true},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings inFile = remembered();
        inFile.computer = c.inFile;
        SettingsOverrides given;
        c.give(given);
        // What is given is laid over the file's choice part by part: Green and Hard with only Easy
        // given makes Green and Easy. A strength given when no computer side is left has nothing
        // to act on, so the run gets the default choice and a warning.
        const ComputerForRun run = computerForRun(inFile, given);
        EXPECT_EQ(run.choice, c.expected);
        EXPECT_EQ(run.warning.has_value(), c.warned);
        if (run.warning) {
            EXPECT_EQ(run.warning->rfind("tarven: --strength ", 0), 0u) << *run.warning;
            EXPECT_NE(run.warning->find("two people play"), std::string::npos) << *run.warning;
            EXPECT_EQ(run.warning->find('\n'), std::string::npos);
        }

        // A change the player makes in that run writes the file's choice back, not the run's.
        RememberedSetup setup(file, inFile, warn);
        setup.changed(SetupChange::Mute, playing(), 0.0);
        setup.tick(0.0, true);
        EXPECT_EQ(saved().computer, c.inFile);
        fs::remove(file);
    }
}

TEST_F(RememberedSetupFile, ThePlayersChosenInTheMenuAreRememberedForTheNextRun) {
    RememberedSetup setup(file, remembered(), warn);
    // Choosing what is already remembered is no change, so even the tick that ends the run must
    // not make a file.
    setup.chose(remembered().computer, 10.0);
    setup.tick(20.0, true);
    EXPECT_FALSE(fs::exists(file)) << "the players the file has already were written again";

    const ComputerChoice both{ComputerSides::Both, Strength::Easy};
    setup.chose(both, 30.0);
    setup.tick(30.5, false);
    EXPECT_FALSE(fs::exists(file)) << "written before the change rested";
    setup.tick(30.0 + SettingsSaver::kRestSeconds, false);
    Settings expected = remembered();
    expected.computer = both;
    EXPECT_EQ(saved(), expected);

    // Going back to the default choice is a change like any other and must replace Both in the
    // file.
    setup.chose({}, 40.0);
    setup.tick(40.1, true);
    EXPECT_EQ(saved().computer, ComputerChoice{}) << "a choice just before the end is lost";
}

// The one option that is remembered: a relay given is written, in a file made for it if
// need be, since an address is worth typing once. The same one again writes nothing.
TEST_F(RememberedSetupFile, ARelayGivenIsRememberedAndItsFileMadeIfNeedBe) {
    enum class FileIs { Nowhere, Missing, There };
    struct Case {
        const char* name;
        FileIs file;
        std::optional<std::string> given;
        bool written;
    };
    const Case cases[] = {
        {"none given", FileIs::There, std::nullopt, false},
        {"the file's own", FileIs::There, "ws://old.example:7437", false},
        {"another", FileIs::There, "wss://relay.example", true},
        {"no file yet", FileIs::Missing, "ws://10.0.0.2:7437", true},
        {"no place for a file", FileIs::Nowhere, "ws://10.0.0.2:7437", false},
    };
    for (const Case& c : cases) {
        Settings before = remembered();
        before.server = "ws://old.example:7437";
        // The added comment line would not survive a rewrite from the settings, so finding it
        // again proves that the file was left alone.
        const std::string mine = formatSettings(before) + "# mine\n";
        if (c.file == FileIs::There) writeFile(file, mine);

        Settings settings = before;
        const std::optional<std::string> error =
            rememberServer(settings, c.given, c.file == FileIs::Nowhere ? std::nullopt : std::optional(file));

        EXPECT_EQ(error, std::nullopt) << c.name;
        Settings expected = before;
        // The settings in memory take the relay given even when there is no place for a file, and
        // that case is not an error.
        if (c.given) expected.server = *c.given;
        EXPECT_EQ(settings, expected) << c.name << ": what a later save writes";
        if (c.written) {
            EXPECT_EQ(saved(), expected) << c.name;
        } else if (c.file == FileIs::There) {
            EXPECT_EQ(contentsOf(file), mine) << c.name;
        } else {
            EXPECT_FALSE(fs::exists(file)) << c.name;
        }
        fs::remove(file);
    }
}

}  // namespace
}  // namespace tarven
