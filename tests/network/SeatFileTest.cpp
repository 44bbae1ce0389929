/*
 * Takes one seat file through its life in a temporary folder: its path is worked out from an
 * environment the test supplies, then it is read while missing, written, read back, overwritten
 * for another game and removed. The steps share that file, so each one relies on what the step
 * before left behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "TempFolder.h"
#include "network/SeatFile.h"

namespace tarven::net {
namespace {

TEST(SeatFile, KeptBesideTheKeptGamesForTheUserAloneAndOnlyForItsGame) {
    test::TempFolder folder;
    const auto environment = [&folder](std::string_view name) -> std::optional<std::string> {
        if (name == "XDG_DATA_HOME") return folder.path().string();
        return std::nullopt;
    };
    const std::optional<std::filesystem::path> file = seatFilePath(environment);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, folder.path() / "tarven" / "seat");

    // A missing file reads as an empty seat, not as an error.
    EXPECT_EQ(readSeat(*file, "host:7436"), "");
    ASSERT_TRUE(writeSeat(*file, "host:7436", "0123abcd"));
    struct stat info {};
    ASSERT_EQ(::stat(file->c_str(), &info), 0);
    // The mask keeps the permission bits, since st_mode also holds the file's type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readSeat(*file, "host:7436"), "0123abcd");
    EXPECT_EQ(readSeat(*file, "host:7437"), "");  // another game's seat is not this one's

    // Written again over a file that others could read, it is the user's alone again.
    ::chmod(file->c_str(), 0644);
    ASSERT_TRUE(writeSeat(*file, "other:1", "ffff"));
    ASSERT_EQ(::stat(file->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readSeat(*file, "other:1"), "ffff");

    removeSeat(*file);
    EXPECT_FALSE(std::filesystem::exists(*file));
}

}  // namespace
}  // namespace tarven::net
