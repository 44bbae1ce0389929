#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tarven {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;

// One palette entry: red, green and blue levels of the VGA DAC, 0-63 each.
struct Rgb6 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb6&) const = default;
};

// A DAC level as an 8-bit channel: the six bits on top and their top two repeated below,
// so that 63 comes out as 255.
constexpr std::uint8_t level6To8(std::uint8_t level) { return static_cast<std::uint8_t>((level << 2) | (level >> 4)); }

using Palette = std::array<Rgb6, 256>;
using IndexPixels = std::array<std::uint8_t, kScreenWidth * kScreenHeight>;

// Rounds a screen coordinate to a pixel: nearest, an exact half to the even one.
int roundToPixel(float coordinate);

// The 320 x 200 indexed framebuffer with its palette and the drawing primitives.
// Every backend draws through this, so the tests see exactly what the window shows.
class Screen {
public:
    Screen();

    void reset();  // as after a mode set: black, default palette, colour 15
    void clear();
    void setColor(int index);
    int color() const { return color_; }

    void plot(int x, int y);
    void line(float x1, float y1, float x2, float y2);
    void box(float x1, float y1, float x2, float y2);
    void fill(float x1, float y1, float x2, float y2);
    void circle(float x, float y, int radius);
    void text(int row, int column, const std::string& text);

    // colourValue = red + 256 * green + 65536 * blue, levels 0-63.
    void setPaletteEntry(int index, int colourValue);

    std::uint8_t pixel(int x, int y) const { return pixels_[y * kScreenWidth + x]; }
    const IndexPixels& pixels() const { return pixels_; }
    const Palette& palette() const { return palette_; }

    // The picture as 0xFFRRGGBB words, 8-bit levels, one per pixel.
    void toArgb(std::uint32_t* out) const;

private:
    IndexPixels pixels_{};
    Palette palette_{};
    std::uint8_t color_ = 15;
};

}  // namespace tarven
