/*
 * Keeps a copy of the last picture shown and gathers the differences until the card takes them.
 * show compares the new palette and indices with the copy, widens the changed bounds of each strip
 * and marks tiles to redraw; take hands all this over and empties it, so several shows may pass
 * between takes. tileEntries_ and entryTiles_ hold the same relation from both ends and have to
 * change together, or a recoloured entry would miss tiles that show it.
 */
#include "web/CardScreen.h"

#include <algorithm>
#include <cstring>

namespace tarven {

// With a remainder, kStrips would round down and changes in the rightmost columns would never be
// found.
static_assert(kScreenWidth % CardScreen::kStripWidth == 0, "the strips cover the screen's columns");
static_assert(kScreenWidth % CardScreen::kTileSide == 0 && kScreenHeight % CardScreen::kTileSide == 0,
              "the tiles cover the screen");

CardScreen::CardScreen() {
    // As the indices start: every tile shows entry 0 alone.
    for (auto& entries : tileEntries_) entries.set(0);
    // The other half of the relation: without it, a new colour for entry 0 would redraw no tile.
    entryTiles_[0].set();
    invalidate();
}

bool CardScreen::show(const Screen& screen) {
    std::array<std::uint8_t, kPaletteBytes> palette;
    for (std::size_t i = 0; i < 256; ++i) {
        const Rgb6& c = screen.palette()[i];
        palette[3 * i] = level6To8(c.red);
        palette[3 * i + 1] = level6To8(c.green);
        palette[3 * i + 2] = level6To8(c.blue);
    }
    bool changed = false;
    if (palette != palette_) {
        for (std::size_t entry = 0; entry < 256; ++entry) {
            // entryTiles_ still describes the previous picture here. That is enough, since a tile
            // that gains the entry in this call is redrawn as repainted.
            if (std::memcmp(&palette[3 * entry], &palette_[3 * entry], 3) != 0) redraw_ |= entryTiles_[entry];
        }
        palette_ = palette;
        paletteChanged_ = true;
        changed = true;
    }
    Tiles repainted;

    const std::uint8_t* now = screen.pixels().data();
    for (int y = 0; y < kScreenHeight; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kScreenWidth;
        // Most frames repaint nothing: one comparison settles a whole row.
        if (std::memcmp(now + row, indices_.data() + row, kScreenWidth) == 0) continue;
        for (int strip = 0; strip < kStrips; ++strip) {
            const std::size_t begin = row + static_cast<std::size_t>(strip * kStripWidth);
            if (std::memcmp(now + begin, indices_.data() + begin, kStripWidth) == 0) continue;
            // The strip is known to differ, so both scans stop inside it. Changes at columns 83
            // and 91 in strip 2 give first 3, last 11 and a rectangle 9 wide from column 83.
            int first = 0, last = kStripWidth - 1;
            while (now[begin + first] == indices_[begin + first]) ++first;
            while (now[begin + last] == indices_[begin + last]) --last;
            std::memcpy(indices_.data() + begin + first, now + begin + first, static_cast<std::size_t>(last - first + 1));
            strips_[strip] = unite(strips_[strip], {strip * kStripWidth + first, y, last - first + 1, 1});
            const int tileRow = y / kTileSide * kTilesAcross;
            for (int x = strip * kStripWidth + first; x <= strip * kStripWidth + last; x += kTileSide) {
                repainted.set(static_cast<std::size_t>(tileRow + x / kTileSide));
            }
            // Steps of five can jump over the last tile: from 83 to 91 the loop marks tiles 16 and
            // 17, and this line adds 18.
            repainted.set(static_cast<std::size_t>(tileRow + (strip * kStripWidth + last) / kTileSide));
            changed = true;
        }
    }
    if (repainted.none()) return changed;
    // The repainted tiles show other entries now: those entries' tiles are put right.
    for (int tile = 0; tile < kTiles; ++tile) {
        if (!repainted.test(static_cast<std::size_t>(tile))) continue;
        std::bitset<256> entries;
        const int left = tile % kTilesAcross * kTileSide, top = tile / kTilesAcross * kTileSide;
        for (int y = top; y < top + kTileSide; ++y) {
            for (int x = left; x < left + kTileSide; ++x) entries.set(indices_[static_cast<std::size_t>(y) * kScreenWidth + x]);
        }
        std::bitset<256>& was = tileEntries_[static_cast<std::size_t>(tile)];
        // Only entries gained or lost need an update: going from {3, 7} to {7, 9} takes the tile
        // off entry 3, puts it on entry 9 and leaves 7 alone.
        const std::bitset<256> moved = entries ^ was;
        if (moved.any()) {
            for (std::size_t entry = 0; entry < 256; ++entry) {
                if (moved.test(entry)) entryTiles_[entry].set(static_cast<std::size_t>(tile), entries.test(entry));
            }
        }
        was = entries;
    }
    redraw_ |= repainted;
    return changed;
}

// The copy and the tile relation stay as they are, because they describe the picture and not what
// the card holds.
void CardScreen::invalidate() {
    for (int strip = 0; strip < kStrips; ++strip) strips_[strip] = {strip * kStripWidth, 0, kStripWidth, kScreenHeight};
    paletteChanged_ = true;
    redraw_.set();
}

CardScreen::Changes CardScreen::take() {
    Changes taken;
    taken.palette = paletteChanged_;
    paletteChanged_ = false;
    // Strips side by side with changes in both go up as one rectangle.
    bool joining = false;
    // Changes in strips 1, 2 and 5 give two rectangles, as the unchanged strip 3 ends the first.
    // Each strip is emptied once read, so the next take starts afresh.
    for (PixelRect& strip : strips_) {
        if (strip.width == 0) {
            joining = false;
            continue;
        }
        if (joining) {
            taken.pixels.back() = unite(taken.pixels.back(), strip);
        } else {
            taken.pixels.push_back(strip);
        }
        joining = true;
        strip = {};
    }
    for (int row = 0; row < kTilesDown; ++row) {
        // The column advances in the body, past a whole run at once: tiles 3 to 5 of row 2 become
        // one rectangle at 15, 10, sized 15 by 5.
        for (int column = 0; column < kTilesAcross;) {
            if (!redraw_.test(static_cast<std::size_t>(row * kTilesAcross + column))) {
                ++column;
                continue;
            }
            const int first = column;
            while (column < kTilesAcross && redraw_.test(static_cast<std::size_t>(row * kTilesAcross + column))) ++column;
            taken.redraw.push_back({first * kTileSide, row * kTileSide, (column - first) * kTileSide, kTileSide});
        }
    }
    redraw_.reset();
    return taken;
}

}  // namespace tarven
