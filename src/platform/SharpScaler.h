#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Screen.h"
#include "platform/PresentLayout.h"

namespace tarven {

// The two-stage scale of the texture path done on the CPU, for renderers without a GPU:
// the result a GPU gives from a nearest-neighbour blow-up by whole factors, shrunk with
// linear filtering into the 4:3 area, computed in one go.
//
// Only what changed is redrawn. For every palette entry in the picture the scaler keeps
// a bit per pixel that shows it: the pixels an entry's new colour touches are then read
// from 8 KB of bits, wherever they lie, with no look at the picture. The shimmer changes
// a few entries per frame, a few percent of the picture.
class SharpScaler {
public:
    // How a pixel's channels lie in its 32-bit word: 0xAARRGGBB (a window surface), or
    // 0xAABBGGRR, which in memory is the bytes R, G, B, A of a canvas's ImageData.
    enum class Channels { Argb, Abgr };
    explicit SharpScaler(Channels channels = Channels::Argb) : channels_(channels) {}

    // Sets the size of the 4:3 area; the next render draws everything.
    void resize(PixelSize area);
    PixelSize area() const { return area_; }
    // The next render draws everything: the target was lost or is a new one.
    void invalidate() { valid_ = false; }

    // Draws the picture into `target` (the area's top-left pixel, `pitch` pixels to a
    // row, 32-bit words in the scaler's channel order): all of it, or what changed since
    // the last call.
    // Returns rectangles of the area that cover what it drew, tight ones (a tile's
    // rows make one), or past a few hundred their bounds.
    const std::vector<PixelRect>& render(const Screen& screen, std::uint32_t* target, int pitch);
    // How many output pixels the last render drew.
    long long drawnPixels() const { return drawnPixels_; }

private:
    // One bit per pixel of the picture, row by row.
    static constexpr int kRowWords = kScreenWidth / 64;
    using RowBits = std::array<std::uint64_t, static_cast<std::size_t>(kRowWords) * kScreenHeight>;
    static std::size_t wordOf(int x, int y) { return static_cast<std::size_t>(y) * kRowWords + x / 64; }
    static std::uint64_t bitOf(int x) { return std::uint64_t{1} << (x % 64); }

    // One output pixel on one axis: source pixels a and b, b's weight out of 256 (0 where
    // the pixel shows a alone).
    struct Tap {
        std::uint16_t a;
        std::uint16_t b;
        std::uint16_t weight;
    };
    static std::vector<Tap> taps(int outSize, int sourceSize, int factor);
    void drawRegion(int column0, int column1, int row0, int row1, std::uint32_t* target, int pitch);
    // Takes in the pixels painted since the last render: into indices_, the masks and changed_.
    void findRepainted(const Screen& screen);
    void rebuildMasks();
    RowBits& maskOf(int entry);  // made on first use
    void report(const PixelRect& rect);
    // Takes in a run of changed pixels, source columns first to last of one row.
    void addRun(int first, int last, int row);

    Channels channels_;
    PixelSize area_{};
    bool valid_ = false;
    std::vector<Tap> columns_, rows_;
    // The columns again, for stretching a row: the output pixels that show each source
    // column alone (from spanStart_, spanLength_ of them), the output pixels that mix
    // two, and for each output pixel the first of those at or after it.
    std::vector<int> spanStart_, spanLength_;
    std::vector<int> mixedColumns_, firstMixedFrom_;
    // The first and last output pixel that each source column (row) reaches.
    std::vector<int> firstX_, lastX_, firstY_, lastY_;

    IndexPixels indices_{};                 // as last drawn
    std::array<std::uint32_t, 256> colours_{};  // the palette as colours, as last drawn
    // By entry, the pixels that show it (none where there is no mask yet).
    std::array<std::unique_ptr<RowBits>, 256> masks_{};
    RowBits changed_{};  // the pixels to draw this render
    std::vector<std::uint32_t> scratch_;     // source rows, stretched across
    // Changed source pixels, columns first to last of rows top to bottom.
    struct Region {
        int first, last, top, bottom;
    };
    std::vector<Region> regions_;
    std::vector<int> openRegionAt_ = std::vector<int>(kScreenWidth, -1);  // by first column: the latest region there
    std::vector<PixelRect> drawn_;
    std::vector<int> lastRectAt_;  // by left edge: the latest rectangle there, or -1
    long long drawnPixels_ = 0;
};

}  // namespace tarven
