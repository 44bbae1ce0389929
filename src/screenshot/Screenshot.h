#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Screen.h"
#include "platform/UserFolders.h"

namespace tarven {

// A screenshot is the 320 x 200 picture at 4:3 with sharp pixels, exactly as the window
// shows it, at a size that shows every pixel clearly.
constexpr int kScreenshotWidth = 1280;
constexpr int kScreenshotHeight = 960;

// Where screenshots go: $XDG_PICTURES_DIR/tarven, else $HOME/Pictures/tarven. A value
// that is empty or not absolute is ignored, as it would put pictures wherever the game
// happened to be started. Nothing where neither gives a folder.
std::optional<std::filesystem::path> screenshotFolder(const Environment& environment);

// The file name for a picture taken at `local` time: tarven-2026-12-24-07-53-25.png for
// the first of that second, then tarven-2026-12-24-07-53-25-2.png, -3 and so on.
std::string screenshotName(const std::tm& local, int number = 1);

// An 8-bit RGB picture, rows top to bottom, three bytes a pixel.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

// The screen scaled as the window scales it (SharpScaler), kScreenshotWidth x
// kScreenshotHeight.
RgbPicture screenshotPicture(const Screen& screen);

// The picture as a PNG file's bytes. Throws std::runtime_error with libpng's reason
// where it cannot (which takes running out of memory).
std::vector<std::uint8_t> encodePng(const RgbPicture& picture);

// Where a screenshot went, or why it did not.
struct ScreenshotResult {
    std::filesystem::path path;  // the file written; empty on failure
    std::string error;           // one line naming the file or folder and the reason; empty on success
    bool ok() const { return error.empty(); }
};

// Makes the folder where missing and writes the screen there as a PNG named by `local`
// time, never over an existing file: the name is opened exclusively and the next number
// tried while it is taken. A file that could not be written whole is removed. An empty
// folder means there was none to be had (see screenshotFolder).
ScreenshotResult saveScreenshot(const Screen& screen, const std::filesystem::path& folder, const std::tm& local);

}  // namespace tarven
