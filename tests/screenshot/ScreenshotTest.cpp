/*
 * Tests how a screenshot gets its folder, its name and its contents. The folder and name tests are
 * tables of inputs and expected results and touch no files. The saving tests write real PNG files
 * into a temporary folder and decode them again, so they check what a viewer would see. Fixed
 * times make names predictable and let several saves compete for the same one.
 */
#include "screenshot/Screenshot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <map>
#include <system_error>

#include "ScreenshotTestSupport.h"

namespace tarven {
namespace {

using test::TempFolder;
using test::patternedScreen;
using test::readPng;

// std::tm counts years from 1900 and months from 0, so 11 is December, while days start at 1. The
// test names spell out this time as 2026-12-24-07-53-25.
std::tm christmasMorning() {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 24;
    local.tm_hour = 7;
    local.tm_min = 53;
    local.tm_sec = 25;
    return local;
}

// Lists folders as well as files, at every depth, so a folder left behind shows up too.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.push_back(entry.path());
    return files;
}

// --- where and under what name ---

TEST(ScreenshotFolderTest, FollowsThePicturesFolderThenHome) {
    const struct {
        const char* what;
        std::map<std::string, std::string> environment;
        std::optional<std::filesystem::path> folder;
    } cases[] = {
        {"pictures folder over home", {{"XDG_PICTURES_DIR", "/data/pics"}, {"HOME", "/home/ann"}}, "/data/pics/tarven"},
        {"home alone", {{"HOME", "/home/ann"}}, "/home/ann/Pictures/tarven"},
        {"empty pictures folder", {{"XDG_PICTURES_DIR", ""}, {"HOME", "/home/ann"}}, "/home/ann/Pictures/tarven"},
        {"relative pictures folder", {{"XDG_PICTURES_DIR", "Pictures"}, {"HOME", "/home/ann"}},
         "/home/ann/Pictures/tarven"},
        {"relative pictures folder, no home", {{"XDG_PICTURES_DIR", "Pictures"}}, std::nullopt},
        {"empty home", {{"HOME", ""}}, std::nullopt},
        {"nothing set", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Keeps unset apart from empty: a missing name gives nullopt, an empty value gives an
        // empty string. The table has cases for both.
        const Environment environment = [&c](std::string_view name) -> std::optional<std::string> {
            const auto found = c.environment.find(std::string(name));
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(screenshotFolder(environment), c.folder) << c.what;
    }
}

TEST(ScreenshotNameTest, NamesByLocalTimeWithANumberForLaterShotsOfTheSecond) {
    // Hour and minute stay zero from the initialiser. Together with the one-digit month, day and
    // second they check the padding: 01-05-00-00-09. The number 12 is added after that without
    // padding.
    std::tm newYear{};
    newYear.tm_year = 1999 - 1900;
    newYear.tm_mon = 0;
    newYear.tm_mday = 5;
    newYear.tm_sec = 9;
    const struct {
        std::tm local;
        int number;
        const char* name;
    } cases[] = {
        {christmasMorning(), 1, "tarven-2026-12-24-07-53-25.png"},
        {christmasMorning(), 2, "tarven-2026-12-24-07-53-25-2.png"},
        {newYear, 12, "tarven-1999-01-05-00-00-09-12.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(screenshotName(c.local, c.number), c.name);
}

// --- the picture and the file ---

class SaveScreenshotTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no test finds another's files.
    TempFolder temp;
};

TEST_F(SaveScreenshotTest, WritesThePictureAsTheWindowShowsItIntoANewFolder) {
    const Screen screen = patternedScreen();
    const std::filesystem::path folder = temp.path() / "Pictures" / "tarven";

    const ScreenshotResult result = saveScreenshot(screen, folder, christmasMorning());
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.path, folder / "tarven-2026-12-24-07-53-25.png");

    const RgbPicture picture = readPng(result.path);
    // These must be fatal assertions: an unreadable file gives width 0 and no pixels, and the loop
    // below would then index outside the picture.
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 960);
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    screen.toArgb(argb.data());
    // Game pixel (gx, gy) covers x from 4 gx and y from 4.8 gy, 4 by 4.8 pixels: its
    // centre shows its colour alone.
    for (int gy = 0; gy < kScreenHeight; ++gy) {
        // Row 0 samples at 2.4, so y is 2; row 1 at 7.2, so y is 7. A picture row that blends two
        // game rows lies at their border, away from these centres.
        const int y = static_cast<int>(std::floor((gy + 0.5) * 4.8));
        for (int gx = 0; gx < kScreenWidth; ++gx) {
            const int x = gx * 4 + 2;
            const std::uint8_t* got = &picture.rgb[(static_cast<std::size_t>(y) * 1280 + x) * 3];
            const std::uint32_t want = argb[static_cast<std::size_t>(gy) * kScreenWidth + gx];
            // Packs the three file bytes, red first, into the layout toArgb gives, with full alpha
            // because the PNG is read without any.
            const std::uint32_t gotArgb = 0xFF000000u | got[0] << 16 | got[1] << 8 | got[2];
            ASSERT_EQ(gotArgb, want) << "game pixel " << gx << ", " << gy;
        }
    }
}

// Three saves at one time must take the plain name, then -2, then -3. The first two files are read
// back at the end to show that later saves left them alone.
TEST_F(SaveScreenshotTest, NeverWritesOverAFileOfTheSameName) {
    const std::filesystem::path folder = temp.path() / "tarven";
    const Screen first = patternedScreen(0);
    const Screen second = patternedScreen(1);

    const ScreenshotResult a = saveScreenshot(first, folder, christmasMorning());
    const ScreenshotResult b = saveScreenshot(second, folder, christmasMorning());
    const ScreenshotResult c = saveScreenshot(second, folder, christmasMorning());
    ASSERT_TRUE(a.ok() && b.ok() && c.ok()) << a.error << b.error << c.error;
    EXPECT_EQ(a.path.filename(), "tarven-2026-12-24-07-53-25.png");
    EXPECT_EQ(b.path.filename(), "tarven-2026-12-24-07-53-25-2.png");
    EXPECT_EQ(c.path.filename(), "tarven-2026-12-24-07-53-25-3.png");
    EXPECT_EQ(readPng(a.path).rgb, screenshotPicture(first).rgb);
    EXPECT_EQ(readPng(b.path).rgb, screenshotPicture(second).rgb);
}

TEST_F(SaveScreenshotTest, DoesNotFollowALinkThatHoldsTheName) {
    // A link named like the picture, pointing where nothing is yet: writing through it
    // would make a file there.
    const std::filesystem::path folder = temp.path() / "tarven";
    const std::filesystem::path elsewhere = temp.path() / "elsewhere.png";
    std::filesystem::create_directories(folder);
    // The link dangles, so std::filesystem::exists would call the name free. The save must treat
    // the link itself as holding the name and move on to -2.
    std::filesystem::create_symlink(elsewhere, folder / screenshotName(christmasMorning()));

    const ScreenshotResult result = saveScreenshot(patternedScreen(), folder, christmasMorning());
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.path.filename(), "tarven-2026-12-24-07-53-25-2.png");
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
}

TEST_F(SaveScreenshotTest, AFolderThatCannotBeMadeGivesAnErrorAndNoFile) {
    // Through a regular file, so that the folder cannot be made even by root.
    std::ofstream(temp.path() / "file") << "not a folder";
    const std::filesystem::path folder = temp.path() / "file" / "tarven";

    const ScreenshotResult result = saveScreenshot(patternedScreen(), folder, christmasMorning());
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.path.empty());
    // The message must name the folder and give the system's reason, and fit on one line. ENOTDIR
    // is the reason because a part of the path is a regular file.
    EXPECT_NE(result.error.find(folder.string()), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(std::generic_category().message(ENOTDIR)), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
    // The blocking file must be the only entry left, with no half-made folder or picture beside
    // it.
    EXPECT_EQ(filesIn(temp.path()), std::vector<std::filesystem::path>{temp.path() / "file"});
}

// An empty path stands for having no folder to save in. The message must mention HOME, the
// variable whose absence leaves screenshotFolder without a result when no usable pictures folder
// is set.
TEST_F(SaveScreenshotTest, NoFolderGivesAnError) {
    const ScreenshotResult result = saveScreenshot(patternedScreen(), {}, christmasMorning());
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("HOME"), std::string::npos) << result.error;
}

}  // namespace
}  // namespace tarven
