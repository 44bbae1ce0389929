#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/Screen.h"
#include "platform/sdl/PresentLayout.h"

namespace tarven {

// The two-stage scale of the texture path done on the CPU, for renderers without a GPU:
// the result a GPU gives from a nearest-neighbour blow-up by whole factors, shrunk with
// linear filtering into the 4:3 area, computed in one go.
//
// Only what changed is redrawn. The picture is kept in blocks, each knowing which
// palette entries it holds, so that finding what changed costs a word per block: a
// block with new pixels is redrawn whole, and in a block whose entries changed colour
// only the runs of pixels in those entries. The shimmer changes a few entries per
// frame, a few percent of the picture.
class SharpScaler {
public:
    static constexpr int kBlockWidth = 8;
    static constexpr int kBlockHeight = 2;

    // Sets the size of the 4:3 area; the next render draws everything.
    void resize(PixelSize area);
    PixelSize area() const { return area_; }
    // The next render draws everything: the target was lost or is a new one.
    void invalidate() { valid_ = false; }

    // Draws the picture into `target` (the area's top-left pixel, `pitch` pixels to a
    // row, 0xAARRGGBB words): all of it, or what changed since the last call.
    // Returns rectangles of the area that cover what it drew, tight ones (a tile's
    // rows make one), or past a few hundred their bounds.
    const std::vector<PixelRect>& render(const Screen& screen, std::uint32_t* target, int pitch);
    // How many output pixels the last render drew.
    long long drawnPixels() const { return drawnPixels_; }

private:
    static constexpr int kBlockColumns = kScreenWidth / kBlockWidth;
    static constexpr int kBlockRows = kScreenHeight / kBlockHeight;
    // The entries a block holds, folded onto 64 bits (entry i sets bit i mod 64): small
    // enough to test every block each frame, and never missing an entry. A false match
    // only costs a look at the block's pixels, which are checked entry by entry.
    using EntrySet = std::uint64_t;
    static EntrySet entryBit(int index) { return EntrySet{1} << (index & 63); }


    // One output pixel on one axis: source pixels a and b, b's weight out of 256 (0 where
    // the pixel shows a alone).
    struct Tap {
        std::uint16_t a;
        std::uint16_t b;
        std::uint16_t weight;
    };
    static std::vector<Tap> taps(int outSize, int sourceSize, int factor);
    void drawRegion(int column0, int column1, int row0, int row1, std::uint32_t* target, int pitch);
    void findChangedBlocks(const Screen& screen, std::array<std::uint32_t, 256>& colours);
    void report(const PixelRect& rect);
    // Takes in a run of changed pixels, source columns first to last of one row.
    void addRun(int first, int last, int row);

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
    std::array<EntrySet, kBlockColumns * kBlockRows> blockEntries_{};
    // What happened to each block since the last render: nothing, only some of its
    // entries got another colour (then just their pixels are drawn), or new pixels.
    enum class BlockChange : std::uint8_t { None, Recoloured, Repainted };
    std::array<BlockChange, kBlockColumns * kBlockRows> changed_{};
    std::array<bool, 256> recoloured_{};  // the entries that got another colour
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
