#pragma once
#include <png.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/Screen.h"
#include "screenshot/Screenshot.h"

namespace tarven::test {

// Every pixel unlike its neighbours, over a palette of 256 different colours whose red
// and blue differ, so that a shifted, transposed or channel-swapped picture shows.
// `seed` gives another picture of the same kind.
inline Screen patternedScreen(int seed = 0) {
    Screen screen;
    screen.reset();
    for (int i = 0; i < 256; ++i) {
        screen.setPaletteEntry(i, i % 64 + 256 * (i / 64 * 21) + 65536 * ((i * 5 + 17) % 64));
    }
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            screen.setColor((x * 3 + y * 7 + seed) % 256);
            screen.plot(x, y);
        }
    }
    return screen;
}

// A PNG file read back as 8-bit RGB; width 0 where it cannot be read.
inline RgbPicture readPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    RgbPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                       std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return {};
    return picture;
}

}  // namespace tarven::test
