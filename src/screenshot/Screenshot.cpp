/*
 * Turns a screen into a PNG file in three steps: scale it to RGB, encode that in memory, and write
 * the bytes under a name not yet taken. saveScreenshot drives them and turns each failure it meets
 * into a ScreenshotResult with a message. Inside encodePng, libpng's callbacks share one PngSink,
 * which collects the bytes and the error text; an error jumps back into writePngRows, which
 * returns false, and encodePng then cleans up and throws.
 */
#include "screenshot/Screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/SharpScaler.h"

namespace tarven {

namespace {

// Past this many pictures in one second something else is wrong.
constexpr int kMostNumbers = 1000;

std::string reason(int error) { return std::generic_category().message(error); }

// libpng reports errors by longjmp: nothing that needs destroying may live in the frames
// it jumps over, so the bytes and the message live in the caller's sink.
struct PngSink {
    std::vector<std::uint8_t> bytes;
    // A fixed array, so that keeping the message needs no memory even when running out of it is
    // the error; a longer message is cut at 199 characters.
    char error[200] = {};
};

// libpng requires that its error handler does not return. The text is copied first, as the jump
// abandons libpng's frames.
[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->error, sizeof sink->error, "%s", message);
    png_longjmp(png, 1);
}

// Given to libpng in place of its default, which would print warnings on standard error.
void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, std::size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool full = false;
    try {
        // Growing the vector can throw, and an exception must not pass through libpng's C frames;
        // it is caught here and reported as a libpng error instead.
        sink->bytes.insert(sink->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        full = true;  // no jumping out of a handler
    }
    if (full) png_error(png, "out of memory");
}

// Nothing to flush in memory, but it must be given: libpng's default would treat the sink as a
// FILE.
void onPngFlush(png_structp) {}

bool writePngRows(png_structp png, png_infop info, const RgbPicture& picture) {
    // Returns 0 when first called and something else when onPngError jumps here, so every libpng
    // call that writes must come after it.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // At 1280 pixels a row takes 3840 bytes, so row 2 starts at byte 7680.
    const std::size_t stride = static_cast<std::size_t>(picture.width) * 3;
    for (int y = 0; y < picture.height; ++y) png_write_row(png, picture.rgb.data() + stride * static_cast<std::size_t>(y));
    png_write_end(png, nullptr);
    return true;
}

bool writeAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so it goes on from what is done; a signal before
        // any were taken just repeats the call. On false, errno still holds the reason.
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

std::optional<std::filesystem::path> screenshotFolder(const Environment& environment) {
    return userFolder(environment, "XDG_PICTURES_DIR", "Pictures");
}

std::string screenshotName(const std::tm& local, int number) {
    char name[64];
    // A tm counts years from 1900 and months from 0: December 2026 is 126 and 11.
    int length = std::snprintf(name, sizeof name, "tarven-%04d-%02d-%02d-%02d-%02d-%02d", local.tm_year + 1900,
                               local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // Continues at the end of the text, over its closing zero.
    if (number > 1) std::snprintf(name + length, sizeof name - static_cast<std::size_t>(length), "-%d", number);
    return std::string(name) + ".png";
}

RgbPicture screenshotPicture(const Screen& screen) {
    const std::size_t count = static_cast<std::size_t>(kScreenshotWidth) * kScreenshotHeight;
    std::vector<std::uint32_t> argb(count);
    SharpScaler scaler(SharpScaler::Channels::Argb);
    scaler.resize({kScreenshotWidth, kScreenshotHeight});
    scaler.render(screen, argb.data(), kScreenshotWidth);

    RgbPicture picture{kScreenshotWidth, kScreenshotHeight, std::vector<std::uint8_t>(count * 3)};
    std::uint8_t* out = picture.rgb.data();
    // Alpha is dropped and each cast keeps the low byte: 0xFF336699 becomes 33, 66, 99.
    for (const std::uint32_t pixel : argb) {
        *out++ = static_cast<std::uint8_t>(pixel >> 16);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
        *out++ = static_cast<std::uint8_t>(pixel);
    }
    return picture;
}

std::vector<std::uint8_t> encodePng(const RgbPicture& picture) {
    // writePngRows reads width * 3 bytes for each row without checking. The signs are tested
    // first, since a negative size cast to size_t would be huge.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgb.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3) {
        throw std::invalid_argument("the picture's size does not match its pixels");
    }
    PngSink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, onPngError, onPngWarning);
    if (png == nullptr) throw std::runtime_error("libpng could not start");
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("libpng could not start");
    }
    png_set_write_fn(png, &sink, onPngWrite, onPngFlush);
    const bool written = writePngRows(png, info, picture);
    // Reached after success and after an error, so libpng's memory is freed either way; the
    // message is in the sink and outlives it.
    png_destroy_write_struct(&png, &info);
    if (!written) throw std::runtime_error(sink.error);
    return std::move(sink.bytes);
}

ScreenshotResult saveScreenshot(const Screen& screen, const std::filesystem::path& folder, const std::tm& local) {
    if (folder.empty()) return {{}, "no folder for screenshots: neither XDG_PICTURES_DIR nor HOME is set"};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return {{}, "cannot make the folder " + folder.string() + ": " + error.message()};

    // Encoded before the file is made, so that a file exists only while it is written.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = encodePng(screenshotPicture(screen));
    } catch (const std::exception& failure) {
        return {{}, std::string("cannot encode a screenshot for ") + folder.string() + ": " + failure.what()};
    }

    for (int number = 1; number <= kMostNumbers; ++number) {
        std::filesystem::path path = folder / screenshotName(local, number);
        // Exclusive: another picture of the same second, or anything else of that name,
        // is never written over.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name moves on to the next number; another error would most likely
            // repeat for each of them.
            if (errno == EEXIST) continue;
            return {{}, "cannot create " + path.string() + ": " + reason(errno)};
        }
        // errno is saved at once, before close can change it.
        int failed = writeAll(fd, bytes) ? 0 : errno;
        // close may report a write that failed late. An earlier failure takes precedence, and an
        // interrupted close does not count as one.
        if (::close(fd) != 0 && failed == 0 && errno != EINTR) failed = errno;
        if (failed != 0) {
            ::unlink(path.c_str());
            return {{}, "cannot write " + path.string() + ": " + reason(failed)};
        }
        return {std::move(path), {}};
    }
    return {{}, "cannot create a screenshot in " + folder.string() + ": every name for that second is taken"};
}

}  // namespace tarven
