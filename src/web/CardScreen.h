#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/PresentLayout.h"
#include "platform/Screen.h"

namespace tarven {

// The screen as the page's graphics card takes it: the 320 x 200 palette indices and the
// 256 colours as 8-bit red, green and blue, kept apart, and what of each changed since the
// card last took them. The twinkle changes colours alone: then only the 768 bytes of the
// palette go up, and the card looks the colours up and scales. The indices go up as a few
// rectangles: what changed in each strip of the screen's columns, neighbours joined, so
// that changes at both sides of the screen do not send all that lies between.
//
// The card draws again only the tiles of the picture that can show something new: those
// repainted, and those holding an entry that changed colour. A graphics card done in
// software (SwiftShader, where there is no GPU) costs by the pixel drawn, and the twinkle
// recolours a few percent of the picture a frame.
class CardScreen {
public:
    static constexpr std::size_t kPaletteBytes = 256 * 3;
    static constexpr int kStripWidth = 40;
    static constexpr int kStrips = kScreenWidth / kStripWidth;
    // The shop's mosaic is of 5 x 5 tiles, and so is the card's picture: a tile recoloured
    // is drawn again alone.
    static constexpr int kTileSide = 5;
    static constexpr int kTilesAcross = kScreenWidth / kTileSide;
    static constexpr int kTilesDown = kScreenHeight / kTileSide;
    static constexpr int kTiles = kTilesAcross * kTilesDown;

    // A card that has nothing yet: the first take is all of it.
    CardScreen();

    // Takes in the picture the game shows; false if the card has all of it already.
    bool show(const Screen& screen);
    // The card's copy is gone (a new context): the next take is all of it.
    void invalidate();

    struct Changes {
        std::vector<PixelRect> pixels;  // the indices to send, in screen pixels, apart
        bool palette = false;
        // What to draw again, in screen pixels: runs of tiles along their rows.
        std::vector<PixelRect> redraw;
    };
    // What changed since the last take: rectangles that cover every changed pixel.
    Changes take();

    const IndexPixels& indices() const { return indices_; }
    const std::array<std::uint8_t, kPaletteBytes>& palette() const { return palette_; }

private:
    IndexPixels indices_{};
    std::array<std::uint8_t, kPaletteBytes> palette_{};
    // By strip, the bounds of what changed there (empty where nothing did).
    std::array<PixelRect, kStrips> strips_{};
    bool paletteChanged_ = true;

    using Tiles = std::bitset<kTiles>;
    // Which entries each tile shows, and the tiles that show each entry.
    std::array<std::bitset<256>, kTiles> tileEntries_;
    std::array<Tiles, 256> entryTiles_;
    Tiles redraw_;
};

}  // namespace tarven
