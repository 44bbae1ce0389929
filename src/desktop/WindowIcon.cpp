/*
 * Draws a 9 x 9 unit glyph on an off-screen Screen, converts it to ARGB, then scales it up into a
 * temporary 64 x 64 surface that is handed to SDL as the icon.
 */
#include "desktop/WindowIcon.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/Screen.h"

namespace tarven {

void setWindowIcon(SDL_Window* window) {
    constexpr int kSize = 64, kGlyph = 9, kPixelWidth = 6, kPixelHeight = 7;
    Screen glyph;
    glyph.reset();
    glyph.setColor(6);
    glyph.box(0, 0, kGlyph - 1, kGlyph - 1);
    glyph.setColor(14);
    glyph.fill(1, 1, kGlyph - 2, kGlyph - 2);
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    glyph.toArgb(argb.data());

    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;
    // The glyph scales to 54 x 63, so left is 5 and top is 1 / 2 = 0: the one spare row falls at
    // the bottom.
    const int left = (kSize - kGlyph * kPixelWidth) / 2, top = (kSize - kGlyph * kPixelHeight) / 2;
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < kSize; ++x) {
            const int gx = (x - left) / kPixelWidth, gy = (y - top) / kPixelHeight;
            // Division truncates towards zero, so x = 0 gives gx = -5 / 6 = 0; without x >= left
            // the margin would repeat column 0.
            const bool inside = x >= left && y >= top && gx < kGlyph && gy < kGlyph;
            row[x] = inside ? argb[static_cast<std::size_t>(gy) * kScreenWidth + gx] : 0xFF000000u;
        }
    }
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace tarven
