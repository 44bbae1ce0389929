/*
 * Draws both sides' shops from the game state: drawShopFrame paints the boxes and item icons,
 * redrawShopBoard the bars, stock dots and selection arrows, and drawReadyLabels the OK labels.
 * The frame fills its boxes with colour 0, so it has to come before anything that is to show
 * inside them. Positions and shades come from each side's ShopLayout, with row heights shared
 * through kMenuRowY. Drawing is not purely reading: redrawing the bars also updates each side's
 * shownPrice.
 */
#include "shop/ShopBoard.h"

#include "drawing/UnitGlyphs.h"
#include "drawing/Widgets.h"

namespace tarven {

namespace {

void fillScreenBox(Platform& platform, const ScreenBox& b) { platform.fillBox(b.left, b.top, b.right, b.bottom); }
void outlineScreenBox(Platform& platform, const ScreenBox& b) { platform.drawBox(b.left, b.top, b.right, b.bottom); }

// The frame's boxes in drawing order: Yellow's panel and foot, both strips, Green's panel and foot.
constexpr std::array<ScreenBox, 6> kFrameBoxes = {kYellowShop.panel, kYellowShop.foot,  kYellowShop.barStrip,
                                                  kGreenShop.barStrip, kGreenShop.panel, kGreenShop.foot};

// What a row's stock dots count: units of a size, or an owned upgrade.
float rowCount(const SideState& side, int row) {
    // The two upgrades are flags, so they convert to 1 when owned and 0 when not; Ready has no
    // stock and falls out to the 0 below.
    switch (shopItemAtRow(static_cast<float>(row)).item) {
        case ShopItem::Large: return side.stockOf(UnitSize::Large);
        case ShopItem::Medium: return side.stockOf(UnitSize::Medium);
        case ShopItem::Small: return side.stockOf(UnitSize::Small);
        case ShopItem::Tiny: return side.stockOf(UnitSize::Tiny);
        case ShopItem::SteadyAim: return side.hasSteadyAim;
        case ShopItem::HeavyShell: return side.hasHeavyShell;
        case ShopItem::Ready: break;
    }
    return 0.0f;
}

void drawBars(Platform& platform, SideState& side, const ShopLayout& layout) {
    // Stored in the side's state before the price bar is drawn from it, which is why the side is
    // not const here.
    side.shownPrice = shopItemAtRow(side.shopRow).price;
    fillBar(platform, layout.moneyBarLeft, side.money, layout.lightShade);
    fillBar(platform, layout.priceBarLeft, side.shownPrice, layout.darkShade);
}

void drawMenuRows(Platform& platform, const SideState& side, const ShopLayout& layout) {
    for (int row = 1; row <= kShopRows; ++row) {
        const float y = kMenuRowY[row];
        // Each row first gets its arrow with 0 and only the selected row then gets it with 1, so
        // no record of the previously selected row is needed.
        drawSelectionArrow(platform, layout.arrowX, y, 0);
        if (row < kShopRows) drawStockDots(platform, layout.dotsX, y, rowCount(side, row));
        // An exact match: a shopRow between two rows, such as 2.5, selects neither.
        if (side.shopRow == static_cast<float>(row)) drawSelectionArrow(platform, layout.arrowX, y, 1);
    }
}

}  // namespace

void fillBar(Platform& platform, float left, float value, int colour) {
    platform.setDrawColor(colour);
    // One unit of value is one unit of height, growing up from kBarBase: a value of 30 puts the
    // top at kBarBase - 30. Nothing above the bar is cleared.
    platform.fillBox(left, kBarBase - value, left + 2, kBarBase);
}

void drawShopFrame(Platform& platform) {
    platform.setDrawColor(0);
    for (const ScreenBox& box : kFrameBoxes) fillScreenBox(platform, box);
    platform.setDrawColor(15);
    // A second pass, so that no box's fill can cover a neighbour's outline.
    for (const ScreenBox& box : kFrameBoxes) outlineScreenBox(platform, box);

    constexpr UnitSize kShopSizes[4] = {UnitSize::Large, UnitSize::Medium, UnitSize::Small, UnitSize::Tiny};
    for (UnitSize size : kShopSizes) {
        const float y = kMenuRowY[unitSizeInfo(size).shopRow];
        for (Side side : kSides) drawUnitGlyph(platform, side, size, shopLayout(side).iconX, y);
    }

    // A ShopItem's value doubles as its row number, here and for HeavyShell and Ready.
    const float ringY = kMenuRowY[static_cast<int>(ShopItem::SteadyAim)];
    for (Side side : kSides) {
        platform.setDrawColor(shopLayout(side).lightShade);
        platform.drawCircle(shopLayout(side).iconX, ringY, 1);
    }

    // The shell bar is magenta for both sides.
    const float shellY = kMenuRowY[static_cast<int>(ShopItem::HeavyShell)];
    platform.setDrawColor(5);
    for (Side side : kSides) {
        const float x = shopLayout(side).iconX;
        platform.drawBox(x - 5, shellY - 1, x + 5, shellY + 1);
    }
    platform.setDrawColor(13);
    for (Side side : kSides) {
        const float x = shopLayout(side).iconX;
        // Fills the outline's inside: the box spans x - 5 to x + 5 and one pixel either side of
        // shellY, leaving x - 4 to x + 4 on shellY itself.
        platform.drawLine(x - 4, shellY, x + 4, shellY);
    }
}

void redrawShopBoard(Platform& platform, GameState& state) {
    for (Side side : kSides) drawBars(platform, state.side(side), shopLayout(side));
    for (Side side : kSides) drawMenuRows(platform, state.side(side), shopLayout(side));
}

void drawReadyLabels(Platform& platform, const GameState& state) {
    for (Side side : kSides) {
        const ShopLayout& layout = shopLayout(side);
        const bool onReady = state.side(side).shopRow == static_cast<float>(ShopItem::Ready);
        platform.setDrawColor(onReady ? 15 : layout.darkShade);
        platform.printAt(layout.okRow, layout.okColumn, "OK");
    }
}

}  // namespace tarven
