#include "platform/Overlay.h"

#include <algorithm>

#include "platform/Font8x8.h"

namespace tarven {

namespace {

// The default VGA palette's white, light grey and black, so the overlay keeps to the
// game's colours; the panel lets the paused picture show through, dimmed.
constexpr std::uint32_t kInk = 0xFFFFFFFFu;
constexpr std::uint32_t kPickedPaper = 0xFFAAAAAAu;
constexpr std::uint32_t kPickedInk = 0xFF000000u;
constexpr std::uint32_t kPanel = 0xE0000000u;
constexpr std::uint32_t kBacking = 0xFF000000u;
// The timeline: the default palette's dark grey track, the part played in yellow, the
// shop visits and the point reached in white. It leaves a margin of half a cell each side.
constexpr std::uint32_t kTrack = 0xFF555555u;
constexpr std::uint32_t kPlayed = 0xFFFFFF55u;
constexpr int kTimelineLeft = 4;
constexpr int kTimelineWidth = kScreenWidth - 2 * kTimelineLeft;
constexpr int kTimelineTop = (kOverlayRows - 1) * 8;

void fillRow(OverlayPixels& out, int row, std::uint32_t colour) {
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(row) * 8 * kScreenWidth, 8 * kScreenWidth, colour);
}

void drawGlyph(OverlayPixels& out, int row, int column, unsigned char code, std::uint32_t ink) {
    for (int y = 0; y < 8; ++y) {
        const std::uint8_t bits = kFont8x8[code][static_cast<std::size_t>(y)];
        std::uint32_t* line = out.data() + static_cast<std::ptrdiff_t>(row * 8 + y) * kScreenWidth + column * 8;
        for (int x = 0; x < 8; ++x) {
            if (bits & (0x80u >> x)) line[x] = ink;
        }
    }
}

// An overlay pixel made ready for blending: in the target's channel order, its channels
// already weighted by its alpha, and what is kept of the pixel under it. The outer two
// channels are weighed together in one word, each in 16 bits of it, which they never
// outgrow (255 x 256 at most).
struct Ink {
    std::uint32_t word;        // opaque: the word itself
    std::uint32_t keep;        // 0 opaque, 256 clear
    std::uint32_t weightedRB;  // the outer channels times alpha, 16 bits apart
    std::uint32_t weightedG;   // the middle one, in its place
};

Ink inkOf(std::uint32_t over, bool abgr) {
    const std::uint32_t a = over >> 24;
    std::uint32_t r = (over >> 16) & 0xFFu, g = (over >> 8) & 0xFFu, b = over & 0xFFu;
    if (abgr) std::swap(r, b);
    const std::uint32_t word = 0xFF000000u | (r << 16) | (g << 8) | b;
    // Out of 256, so the blend divides by shifting; a = 255 keeps nothing, 0 all.
    const std::uint32_t alpha = a + (a >> 7);
    return {word, 256 - alpha, ((r << 16) | b) * alpha, (g << 8) * alpha};
}

std::uint32_t blendWord(const Ink& ink, std::uint32_t under) {
    const std::uint32_t rb = (((under & 0x00FF00FFu) * ink.keep + ink.weightedRB) >> 8) & 0x00FF00FFu;
    const std::uint32_t g = (((under & 0x0000FF00u) * ink.keep + ink.weightedG) >> 8) & 0x0000FF00u;
    return 0xFF000000u | rb | g;
}

void fillArea(OverlayPixels& out, int x, int y, int width, int height, std::uint32_t colour) {
    for (int row = y; row < y + height; ++row) {
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(row) * kScreenWidth + x, width, colour);
    }
}

int timelineX(double fraction) {
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    return kTimelineLeft + std::min(kTimelineWidth - 1, static_cast<int>(clamped * kTimelineWidth));
}

void drawTimeline(const ReplayTimeline& timeline, OverlayPixels& out) {
    fillRow(out, kOverlayRows - 1, kBacking);
    const int at = timelineX(timeline.at);
    fillArea(out, kTimelineLeft, kTimelineTop + 3, kTimelineWidth, 2, kTrack);
    fillArea(out, kTimelineLeft, kTimelineTop + 3, at - kTimelineLeft + 1, 2, kPlayed);
    for (double shop : timeline.shops) fillArea(out, timelineX(shop), kTimelineTop + 2, 1, 4, kInk);
    fillArea(out, std::max(kTimelineLeft, at - 1), kTimelineTop + 1, 2, 6, kInk);
}

}  // namespace

OverlayText overlayLines(std::string_view top, std::string_view bottom) {
    constexpr std::size_t kMostTopRows = 3;
    // A column of margin on either side.
    constexpr std::size_t kWidth = kOverlayColumns - 2;
    OverlayText text;
    text.panel = false;
    if (top.empty() && bottom.empty()) return text;
    text.rows.assign(kOverlayRows, "");
    std::size_t row = 0;
    while (!top.empty() && row < kMostTopRows) {
        std::size_t cut = top.size();
        if (cut > kWidth) {
            // At the last space that fits, else (one long word) at the edge.
            const std::size_t space = top.rfind(' ', kWidth);
            cut = space == std::string_view::npos || space == 0 ? kWidth : space;
        }
        // Appended rather than added: g++ 12 at -O3 sees a false overlap in " " + string.
        text.rows[row++].append(" ").append(top.substr(0, cut));
        top.remove_prefix(cut);
        while (!top.empty() && top.front() == ' ') top.remove_prefix(1);
    }
    if (!bottom.empty()) text.rows.back().append(" ").append(bottom);
    return text;
}

void drawOverlay(const OverlayText& text, OverlayPixels& out) {
    out.fill(text.panel ? kPanel : 0u);
    const int rows = std::min(static_cast<int>(text.rows.size()), kOverlayRows);
    for (int row = 0; row < rows; ++row) {
        const std::string& line = text.rows[static_cast<std::size_t>(row)];
        const bool picked = row == text.picked;
        if (picked) {
            fillRow(out, row, kPickedPaper);
        } else if (!text.panel && !line.empty()) {
            fillRow(out, row, kBacking);
        }
        const int columns = std::min(static_cast<int>(line.size()), kOverlayColumns);
        for (int column = 0; column < columns; ++column) {
            drawGlyph(out, row, column, static_cast<unsigned char>(line[static_cast<std::size_t>(column)]),
                      picked ? kPickedInk : kInk);
        }
    }
    if (text.timeline) drawTimeline(*text.timeline, out);
}

void blendOverlay(const OverlayPixels& overlay, std::uint32_t* target, int pitch, PixelSize area, bool abgr) {
    if (area.width <= 0 || area.height <= 0) return;
    // Each output pixel takes the overlay pixel its centre falls in: the letters come out
    // as sharp as the picture's blocks.
    std::vector<int> sourceColumn(static_cast<std::size_t>(area.width));
    for (int x = 0; x < area.width; ++x) sourceColumn[static_cast<std::size_t>(x)] = (2 * x + 1) * kScreenWidth / (2 * area.width);
    std::vector<Ink> inks(static_cast<std::size_t>(kScreenWidth));
    int inksRow = -1;
    bool rowClear = true;
    for (int y = 0; y < area.height; ++y) {
        const int sourceRow = (2 * y + 1) * kScreenHeight / (2 * area.height);
        if (sourceRow != inksRow) {
            inksRow = sourceRow;
            const std::uint32_t* from = overlay.data() + static_cast<std::ptrdiff_t>(sourceRow) * kScreenWidth;
            rowClear = std::all_of(from, from + kScreenWidth, [](std::uint32_t word) { return (word >> 24) == 0; });
            if (!rowClear) {
                for (int x = 0; x < kScreenWidth; ++x) inks[static_cast<std::size_t>(x)] = inkOf(from[x], abgr);
            }
        }
        if (rowClear) continue;
        std::uint32_t* to = target + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < area.width; ++x) {
            const Ink& ink = inks[static_cast<std::size_t>(sourceColumn[static_cast<std::size_t>(x)])];
            if (ink.keep == 0) {
                to[x] = ink.word;
            } else if (ink.keep != 256) {
                to[x] = blendWord(ink, to[x]);
            }
        }
    }
}

int overlayRowAt(PixelRect area, int x, int y) {
    if (x < area.x || y < area.y || x >= area.x + area.width || y >= area.y + area.height) return -1;
    return (y - area.y) * kOverlayRows / area.height;
}

std::optional<double> timelineFractionAt(PixelRect area, int x, int y) {
    if (overlayRowAt(area, x, y) != kOverlayRows - 1) return std::nullopt;
    const double column = (x - area.x + 0.5) * kScreenWidth / area.width;
    return std::clamp((column - kTimelineLeft) / kTimelineWidth, 0.0, 1.0);
}

}  // namespace tarven
