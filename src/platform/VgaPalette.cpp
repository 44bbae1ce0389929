/*
 * Builds the 256-entry default palette in 6-bit channels and hands out one shared copy. Entries
 * 0-15 are the 16 text-mode style colours, 16-31 a grey ramp, and 32-247 nine hue rings of 24
 * entries. The rings come in three groups of falling brightness, each group going from strong to
 * pale colours.
 */
#include "platform/VgaPalette.h"

namespace tarven {

namespace {

// 24 hues around the colour wheel, from blue through red, yellow, green and cyan,
// made of five levels from darkest to brightest.
void addHueRing(Palette& palette, int first, const std::array<std::uint8_t, 5>& level) {
    const auto lo = level[0], hi = level[4];
    int i = first;
    auto put = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) { palette[i++] = Rgb6{r, g, b}; };
    // Each of the six loops leaves out the corner it runs towards, as the next loop starts there:
    // 6 x 4 = 24 entries, none twice. With levels 0, 16, 31, 47, 63 from entry 32, this one writes
    // red 0, 16, 31, 47 to 32-35, and full magenta lands on 36.
    for (int k = 0; k < 4; ++k) put(level[k], lo, hi);      // blue -> magenta
    for (int k = 4; k > 0; --k) put(hi, lo, level[k]);      // magenta -> red
    for (int k = 0; k < 4; ++k) put(hi, level[k], lo);      // red -> yellow
    for (int k = 4; k > 0; --k) put(level[k], hi, lo);      // yellow -> green
    for (int k = 0; k < 4; ++k) put(lo, hi, level[k]);      // green -> cyan
    for (int k = 4; k > 0; --k) put(lo, level[k], hi);      // cyan -> blue
}

Palette buildDefaultPalette() {
    Palette palette{};
    const std::array<Rgb6, 16> ega = {{
        {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42},
        {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    }};
    for (int i = 0; i < 16; ++i) palette[i] = ega[i];
    const std::array<std::uint8_t, 16> grey = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) palette[16 + i] = Rgb6{grey[i], grey[i], grey[i]};
    addHueRing(palette, 32, {0, 16, 31, 47, 63});
    addHueRing(palette, 56, {31, 39, 47, 55, 63});
    addHueRing(palette, 80, {45, 49, 54, 58, 63});
    addHueRing(palette, 104, {0, 7, 14, 21, 28});
    addHueRing(palette, 128, {14, 17, 21, 24, 28});
    addHueRing(palette, 152, {20, 22, 24, 26, 28});
    addHueRing(palette, 176, {0, 4, 8, 12, 16});
    addHueRing(palette, 200, {8, 10, 12, 14, 16});
    addHueRing(palette, 224, {11, 12, 13, 15, 16});
    // 248-255 stay black.
    return palette;
}

}  // namespace

const Palette& vgaDefaultPalette() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // good.
    static const Palette palette = buildDefaultPalette();
    return palette;
}

}  // namespace tarven
