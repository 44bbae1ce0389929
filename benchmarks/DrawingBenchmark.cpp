// The drawing the game repeats most: the backdrop mosaic, the palette twinkle and one
// pass of the shop board, each on the headless machine's framebuffer.

#include <benchmark/benchmark.h>

#include "model/GameState.h"
#include "drawing/Backdrop.h"
#include "headless/HeadlessMachine.h"
#include "shop/ShopBoard.h"

namespace {

using tarven::HeadlessMachine;

constexpr int kBackdropTiles = 64 * 40;

// A machine as start-up leaves it: mode set, red ramp in place, nothing polled yet.
void startUp(HeadlessMachine& platform) {
    platform.recordTones(false);
    platform.setGraphicsMode();
    tarven::setupRedRamp(platform);
}

void keepScreen(const HeadlessMachine& platform) {
    benchmark::DoNotOptimize(platform.screen().pixels().data());
    benchmark::ClobberMemory();
}

// Clearing alone, to be taken off the backdrop figure below.
void BM_ClearScreen(benchmark::State& state) {
    HeadlessMachine platform;
    startUp(platform);
    for (auto _ : state) {
        platform.clearScreen();
        keepScreen(platform);
    }
}
BENCHMARK(BM_ClearScreen);

// The mosaic as every screen begins: cleared, then 2 560 tiles of two box outlines each.
void BM_DrawBackdrop(benchmark::State& state) {
    HeadlessMachine platform;
    startUp(platform);
    for (auto _ : state) {
        platform.clearScreen();
        tarven::drawBackdrop(platform);
        keepScreen(platform);
    }
    state.SetItemsProcessed(state.iterations() * kBackdropTiles);
    state.SetLabel("items = tiles");
}
BENCHMARK(BM_DrawBackdrop)->Unit(benchmark::kMicrosecond);

// One twinkle: two random numbers and one palette entry. Nothing has been polled, so
// no pass is paced here: this is the work itself, without the virtual clock.
void BM_ShimmerPalette(benchmark::State& state) {
    HeadlessMachine platform;
    startUp(platform);
    for (auto _ : state) {
        tarven::shimmerPalette(platform);
        benchmark::DoNotOptimize(platform.screen().palette().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShimmerPalette);

// The same twinkle as the shell's flight makes it: after the first poll every palette
// change without a poll in between ends a pass on the headless clock.
void BM_ShimmerPalettePaced(benchmark::State& state) {
    HeadlessMachine platform;
    startUp(platform);
    benchmark::DoNotOptimize(platform.pollKey());
    for (auto _ : state) {
        tarven::shimmerPalette(platform);
        benchmark::DoNotOptimize(platform.screen().palette().data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShimmerPalettePaced);

// One keyless pass of the shop loop on the first visit's board: board redraw,
// twinkle, "OK" labels.
void BM_ShopPass(benchmark::State& state) {
    HeadlessMachine platform;
    startUp(platform);
    tarven::GameState game = tarven::startingGameState();
    platform.clearScreen();
    tarven::drawBackdrop(platform);
    tarven::drawShopFrame(platform);
    for (tarven::Side side : tarven::kSides) game.side(side).shopRow = 1.0f;
    for (auto _ : state) {
        tarven::redrawShopBoard(platform, game);
        tarven::shimmerPalette(platform);
        tarven::drawReadyLabels(platform, game);
        keepScreen(platform);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = passes");
}
BENCHMARK(BM_ShopPass);

}  // namespace
