/*
 * Loads, saves and locates the settings file on the real file system, with missing, faulty and
 * unreadable files, links, and writes or renames that fail. A failed save must leave what was
 * there and no stray file beside it, which namesIn() shows by listing the folder. Failures come
 * from obstacles such as a folder in the file's place, or from a limit on file size. The path
 * tests touch no file and pass a lookup function in place of the real environment.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "TempFolder.h"
#include "input/Bindings.h"
#include "settings/Settings.h"

namespace tarven {
namespace {
namespace fs = std::filesystem;

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Lists every entry, so a leftover temporary shows whatever it is called. The names are sorted
// because a directory iterator promises no order.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

Settings someSettings() {
    Settings s;
    s.desktop.fullscreen = true;
    s.desktop.windowSize = PixelSize{1024, 768};
    s.desktop.volume = 60;
    // This loads back without a warning although applyKeyRebindings refuses the same line in a
    // later test: loadSettings keeps the text and does not judge whether the game has such a key.
    s.keys = {{"shop.green.up", "kp 8"}};
    return s;
}

class SettingsFile : public ::testing::Test {
protected:
    test::TempFolder folder;
    fs::path file = folder.path() / "settings.toml";
};

TEST_F(SettingsFile, SavesIntoNewFoldersAndLoadsBack) {
    // Neither "config" nor "tarven" exists yet, so the save has to make both levels.
    const fs::path nested = folder.path() / "config" / "tarven" / "settings.toml";
    ASSERT_EQ(saveSettings(nested, someSettings()), std::nullopt);
    EXPECT_EQ(contentsOf(nested), formatSettings(someSettings()));
    EXPECT_EQ(namesIn(nested.parent_path()), std::vector<std::string>{"settings.toml"});

    const auto loaded = loadSettings(nested);
    EXPECT_EQ(loaded.warnings, std::vector<std::string>{});
    EXPECT_EQ(loaded.settings, someSettings());
}

TEST_F(SettingsFile, ASaveReplacesTheOldFileWhole) {
    // The old file is far longer than the new one, so writing over it without cutting it off would
    // leave a tail behind.
    writeFile(file, std::string(5000, '#') + "\nvolume = 3\n");
    Settings quieter;
    quieter.desktop.volume = 10;
    ASSERT_EQ(saveSettings(file, quieter), std::nullopt);
    EXPECT_EQ(contentsOf(file), formatSettings(quieter));
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.toml"});
}

TEST_F(SettingsFile, AMissingFileGivesTheDefaultsQuietly) {
    const auto loaded = loadSettings(file);
    EXPECT_FALSE(loaded.hadProblems());
    EXPECT_EQ(loaded.settings, Settings{});
}

TEST_F(SettingsFile, WarningsNameTheFile) {
    // The faulty second line is passed over and the 50 from the first one stands. Lines are
    // counted from 1 in the warning.
    writeFile(file, "volume = 50\nvolume = loud\n");
    const auto loaded = loadSettings(file);
    ASSERT_EQ(loaded.warnings.size(), 1u);
    EXPECT_EQ(loaded.warnings[0].rfind("tarven: " + file.string() + ":2: ", 0), 0u) << loaded.warnings[0];
    EXPECT_EQ(loaded.settings.desktop.volume, 50);
}

// The rebindings the game cannot make are told among the file's other faults, in the order
// of its lines, and the ones it can make are made.
TEST_F(SettingsFile, EveryWarningComesInTheOrderOfTheFilesLines) {
    writeFile(file,
              "keys.shop.yellow.up = \"x\"\n"   // 1: x is Yellow's down in the shop
              "volume = 500\n"                   // 2
              "keys.shop.green.up = \"kp 8\"\n"  // 3: no key
              "keys.shop.yellow.buy = \"e\"\n"   // fine
              "colour = 3\n");                   // 5
    const LoadedSettings loaded = loadSettings(file);
    const std::vector<std::string> warnings = applyKeyRebindings(loaded, file.string());
    // Looked up now because the next line puts the default bindings back.
    const bool bought = playerBindings().find(Phase::Shop, "e") == Command{Side::Yellow, Action::Buy};
    // The bindings are shared by the whole process. They are restored before the first ASSERT,
    // which could leave the test early and pass the changed keys on to later ones.
    playerBindings() = Bindings::defaults();
    ASSERT_EQ(warnings.size(), 4u) << ::testing::PrintToString(warnings);
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        const int line = std::vector<int>{1, 2, 3, 5}[i];
        EXPECT_EQ(warnings[i].rfind("tarven: " + file.string() + ":" + std::to_string(line) + ": ", 0), 0u)
            << warnings[i];
    }
    EXPECT_NE(warnings[0].find("shop.yellow.up = \"x\": that key already has another job"), std::string::npos)
        << warnings[0];
    EXPECT_TRUE(bought);
}

// A folder in the file's place cannot be read, by root either.
TEST_F(SettingsFile, AFileThatCannotBeReadGivesTheDefaultsAndOneWarning) {
    fs::create_directory(file);
    const auto loaded = loadSettings(file);
    EXPECT_EQ(loaded.settings, Settings{});
    EXPECT_EQ(loaded.warnings,
              std::vector<std::string>{"tarven: " + file.string() + ": cannot be read (Is a directory); using the defaults"});
}

TEST_F(SettingsFile, APipeInTheFilesPlaceDoesNotHang) {
    // A plain blocking open of a pipe for reading waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const auto loaded = loadSettings(file);
    EXPECT_EQ(loaded.warnings.size(), 1u);
    EXPECT_EQ(loaded.settings, Settings{});
}

// A regular file where the folder should be stops root too.
TEST_F(SettingsFile, AnUnwritableFolderGivesAOneLineError) {
    writeFile(folder.path() / "tarven", "not a folder");
    const fs::path inside = folder.path() / "tarven" / "settings.toml";
    const auto error = saveSettings(inside, someSettings());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("tarven: cannot save " + inside.string() + ": ", 0), 0u) << *error;
    // Longer than the fixed opening, so some reason must follow it.
    EXPECT_GT(error->size(), ("tarven: cannot save " + inside.string() + ": ").size());
    EXPECT_EQ(error->find('\n'), std::string::npos);
    EXPECT_EQ(contentsOf(folder.path() / "tarven"), "not a folder");
}

// Holds the process to a file size, so that a write fails halfway as on a full disk.
class FileSizeLimit {
public:
    // Going over the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
    // write fail with an error instead. The signal is therefore dealt with before the limit is
    // set. Only the soft limit is lowered, so the old one can be put back without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limited = old_;
        limited.rlim_cur = bytes;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undone in the opposite order, so the limit is lifted before the signal gets its old handling
    // back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(SettingsFile, AWriteFailingHalfwayLeavesTheOldFileAndNoTemporary) {
    const std::string old = "# mine\nvolume = 3\n";
    writeFile(file, old);
    std::optional<std::string> error;
    {
        // The limit of 64 bytes holds for every file the process writes, so the block ends it
        // before any check runs.
        FileSizeLimit limit(64);
        error = saveSettings(file, someSettings());
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "tarven: cannot save " + file.string() + ": File too large");
    EXPECT_EQ(contentsOf(file), old);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.toml"});
}

TEST_F(SettingsFile, ARenameFailingLeavesNoTemporary) {
    // A file cannot be renamed over a folder, so writing the new text can succeed and only the
    // last step fails.
    fs::create_directory(file);
    writeFile(file / "inside", "kept");
    const auto error = saveSettings(file, someSettings());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("tarven: cannot save " + file.string() + ": ", 0), 0u) << *error;
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"settings.toml"});
    EXPECT_EQ(contentsOf(file / "inside"), "kept");
}

TEST_F(SettingsFile, ALinkedFileStaysALinkAndKeepsItsMode) {
    const fs::path real = folder.path() / "dotfiles" / "tarven.toml";
    fs::create_directories(real.parent_path());
    writeFile(real, "volume = 3\n");
    // A mode that a newly made file would not usually have, so a save that forgot to carry it over
    // would show.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, file);

    ASSERT_EQ(saveSettings(file, someSettings()), std::nullopt);
    // A rename onto the link's own path would have put a plain file in its place and left the real
    // one old.
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(contentsOf(real), formatSettings(someSettings()));
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The real file's folder is the one listed, so a temporary left beside it would be found.
    EXPECT_EQ(namesIn(real.parent_path()), std::vector<std::string>{"tarven.toml"});
}

// --- Where the file is ----------------------------------------------------------------

struct PathCase {
    // Also becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    std::map<std::string, std::string> environment;
    std::optional<std::string> expected;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its bytes.
void PrintTo(const PathCase& path, std::ostream* out) { *out << path.name; }

class SettingsPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, FollowsTheXdgRules) {
    const auto& environment = GetParam().environment;
    // Tells a variable that is not set (nullopt) from one set to nothing (an empty string); the
    // cases expect both to be passed over.
    const auto lookup = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = environment.find(std::string(name));
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    };
    const auto path = settingsFilePath(lookup);
    // Stops here on a mismatch, so the expected path is not read when there is none.
    ASSERT_EQ(path.has_value(), GetParam().expected.has_value());
    if (path) {
        EXPECT_EQ(path->string(), *GetParam().expected);
    }
}

// A folder counts only when its path is absolute: with "cfg" the search falls back to HOME and
// gives "/home/p/.config/tarven/settings.toml", and with "p" as HOME too there is no path at all.
// The slash ending "/cfg/" must not be doubled.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPath,
    ::testing::Values(
        PathCase{"ConfigHomeFirst", {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}}, "/cfg/tarven/settings.toml"},
        PathCase{"ConfigHomeWithoutHome", {{"XDG_CONFIG_HOME", "/cfg/"}}, "/cfg/tarven/settings.toml"},
        PathCase{"EmptyConfigHomeIgnored",
                 {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/p"}},
                 "/home/p/.config/tarven/settings.toml"},
        PathCase{"RelativeConfigHomeIgnored",
                 {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/p"}},
                 "/home/p/.config/tarven/settings.toml"},
        PathCase{"HomeAlone", {{"HOME", "/home/p"}}, "/home/p/.config/tarven/settings.toml"},
        PathCase{"Neither", {}, std::nullopt},
        PathCase{"EmptyHome", {{"HOME", ""}}, std::nullopt},
        PathCase{"RelativeHome", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "p"}}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarven
