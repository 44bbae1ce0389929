#pragma once
#include <string>
#include <vector>

#include "model/GameState.h"
#include "HeadlessPlatform.h"

namespace tarven::test {

// A headless machine with its mode set and the red ramp in place, as after start-up.
struct Machine {
    HeadlessPlatform platform;
    GameState state = startingGameState();
    Machine();
    std::uint8_t pixel(int x, int y) const { return platform.screen().pixel(x, y); }
};

// A colour the game never draws with, over the whole screen before a drawing, so that
// every pixel the drawing touches shows; in the shop it stands for the mosaic.
constexpr int kBackground = 99;
void paintBackground(Platform& platform);

// Counts the pixels of `colour` inside the box (both corners included).
int countPixels(const Screen& screen, int x1, int y1, int x2, int y2, int colour);

}  // namespace tarven::test
