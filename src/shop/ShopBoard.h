#pragma once
#include <array>

#include "model/GameState.h"
#include "platform/Platform.h"

namespace tarven {

struct ScreenBox {
    float left, top, right, bottom;
};

// Where one side's half of the shop stands and in which colours it is drawn.
struct ShopLayout {
    ScreenBox panel;
    ScreenBox foot;
    ScreenBox barStrip;
    float moneyBarLeft;  // three columns from here
    float priceBarLeft;
    int lightShade;  // money bar, icon fill, ring icon
    int darkShade;   // price bar, icon outline, "OK" when the cursor is elsewhere
    float iconX;
    float dotsX;
    float arrowX;
    int okRow;
    int okColumn;
};

constexpr ShopLayout kYellowShop{{20, 20, 100, 150}, {20, 160, 100, 180}, {110, 20, 120, 180}, 112, 116, 14, 6,
                                 35, 50, 90, 22, 5};
constexpr ShopLayout kGreenShop{{220, 20, 300, 150}, {220, 160, 300, 180}, {200, 20, 210, 180}, 206, 202, 10, 2,
                                235, 250, 290, 22, 30};
constexpr const ShopLayout& shopLayout(Side side) { return side == Side::Yellow ? kYellowShop : kGreenShop; }

constexpr float kBarBase = 178.0f;
// The y of each shop row, 1-7.
constexpr std::array<float, kShopRows + 1> kMenuRowY = {0, 35, 55, 75, 95, 115, 130, 170};

// Fills a bar of height `value` standing on the bar base, three columns from `left`.
void fillBar(Platform& platform, float left, float value, int colour);

void drawShopFrame(Platform& platform);
void redrawShopBoard(Platform& platform, GameState& state);
void drawReadyLabels(Platform& platform, const GameState& state);

}  // namespace tarven
