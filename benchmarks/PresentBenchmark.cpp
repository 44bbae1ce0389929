// What showing a frame costs the CPU: the palette lookup, the sharp 4:3 scale done on
// the CPU (in full, and as the shop's twinkle needs it, a few entries per frame), and
// the texture path driven on SDL's software renderer, and the overlay of the keys and
// the menu over them. No window: surfaces only, so it runs under any SDL video driver, or
// none.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/Overlay.h"
#include "platform/Random.h"
#include "headless/HeadlessMachine.h"
#include "platform/PresentLayout.h"
#include "platform/SharpScaler.h"
#include "desktop/SurfacePresenter.h"
#include "desktop/TexturePresenter.h"

namespace {

using tarven::PixelSize;
using tarven::Screen;

// The passes of a polling loop per shown frame at 60 frames a second, each of which
// gives one backdrop entry a new level.
constexpr int kShimmersPerFrame = 4;

// The shop as the players first see it.
Screen shopScreen() {
    tarven::HeadlessMachine platform;
    platform.recordTones(false);
    platform.endWhenScriptDone(true);
    tarven::runHeadless(platform);
    return platform.screen();
}

class Shimmer {
public:
    void apply(Screen& screen) {
        for (int i = 0; i < kShimmersPerFrame; ++i) {
            const int entry = static_cast<int>(random_.unit() * 64.0f);
            const int level = static_cast<int>(random_.unit() * 64.0f);
            screen.setPaletteEntry(100 + entry, level);
        }
    }

private:
    tarven::Random random_;
};

// Window sizes: the 3x window of a 1080p desktop, 1080p fullscreen, 4K fullscreen.
void windowSizes(benchmark::internal::Benchmark* b) {
    b->Args({960, 720})->Args({1920, 1080})->Args({3840, 2160});
}

PixelSize areaOf(const benchmark::State& state) {
    const tarven::PixelRect area = tarven::pictureArea({static_cast<int>(state.range(0)), static_cast<int>(state.range(1))});
    return {area.width, area.height};
}

void BM_PaletteToArgb(benchmark::State& state) {
    const Screen screen = shopScreen();
    std::vector<std::uint32_t> argb(tarven::kScreenWidth * tarven::kScreenHeight);
    for (auto _ : state) {
        screen.toArgb(argb.data());
        benchmark::DoNotOptimize(argb.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(argb.size()));
}
BENCHMARK(BM_PaletteToArgb);

// Every output pixel drawn, as after a resize or an expose.
void BM_SharpScaleWhole(benchmark::State& state) {
    const Screen screen = shopScreen();
    const PixelSize area = areaOf(state);
    std::vector<std::uint32_t> target(static_cast<std::size_t>(area.width) * area.height);
    tarven::SharpScaler scaler;
    scaler.resize(area);
    for (auto _ : state) {
        scaler.invalidate();
        benchmark::DoNotOptimize(scaler.render(screen, target.data(), area.width).data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(target.size()));
    state.SetLabel("items = output pixels");
}
BENCHMARK(BM_SharpScaleWhole)->Apply(windowSizes);

// The shop drawn once at the benchmark's window size, ready for frames of twinkling.
struct ShopScaled {
    explicit ShopScaled(const benchmark::State& state)
        : screen(shopScreen()), area(areaOf(state)), target(static_cast<std::size_t>(area.width) * area.height) {
        scaler.resize(area);
        scaler.render(screen, target.data(), area.width);
    }
    const std::vector<tarven::PixelRect>& render() { return scaler.render(screen, target.data(), area.width); }

    Screen screen;
    PixelSize area;
    std::vector<std::uint32_t> target;
    tarven::SharpScaler scaler;
    Shimmer shimmer;
};

// One frame of the idle shop: a few entries twinkled, only their pixels redrawn.
void BM_SharpScaleShimmer(benchmark::State& state) {
    ShopScaled shop(state);
    std::int64_t drawnPixels = 0, reportedPixels = 0, rectangles = 0;
    for (auto _ : state) {
        shop.shimmer.apply(shop.screen);
        const std::vector<tarven::PixelRect>& reported = shop.render();
        rectangles += static_cast<std::int64_t>(reported.size());
        for (const tarven::PixelRect& r : reported) reportedPixels += static_cast<std::int64_t>(r.width) * r.height;
        drawnPixels += shop.scaler.drawnPixels();
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * static_cast<double>(shop.target.size());
    // The shares of the area drawn anew and reported to the window per frame, and (over
    // a few frames, outside the timing) the share that really changed colour.
    state.counters["drawn"] = static_cast<double>(drawnPixels) / frames;
    state.counters["reported"] = static_cast<double>(reportedPixels) / frames;
    state.counters["rectangles"] = static_cast<double>(rectangles) / static_cast<double>(state.iterations());
    std::int64_t changedPixels = 0;
    constexpr int kSampleFrames = 50;
    for (int i = 0; i < kSampleFrames; ++i) {
        const std::vector<std::uint32_t> before = shop.target;
        shop.shimmer.apply(shop.screen);
        shop.render();
        for (std::size_t p = 0; p < before.size(); ++p) changedPixels += shop.target[p] != before[p];
    }
    state.counters["changed"] = static_cast<double>(changedPixels) / (kSampleFrames * static_cast<double>(shop.target.size()));
}
BENCHMARK(BM_SharpScaleShimmer)->Apply(windowSizes);

// The same with every cache emptied first, as in the game, where 16 ms of other work
// pass between two frames: the figure that shows in its CPU time.
void BM_SharpScaleShimmerCold(benchmark::State& state) {
    ShopScaled shop(state);
    std::vector<char> sweep(std::size_t{64} << 20);  // larger than any last-level cache
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < sweep.size(); i += 64) ++sweep[i];
        shop.shimmer.apply(shop.screen);
        state.ResumeTiming();
        benchmark::DoNotOptimize(shop.render().data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SharpScaleShimmerCold)->Args({960, 720})->Args({1920, 1080});

// The CPU path as the window uses it, into a 32-bit surface like X11's.
void BM_SurfacePresenterShimmer(benchmark::State& state) {
    Screen screen = shopScreen();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)), 32, SDL_PIXELFORMAT_RGB888);
    if (surface == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    tarven::SurfacePresenter presenter;
    presenter.draw(screen, surface);
    Shimmer shimmer;
    for (auto _ : state) {
        shimmer.apply(screen);
        benchmark::DoNotOptimize(presenter.draw(screen, surface).data());
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_SurfacePresenterShimmer)->Apply(windowSizes);

// The texture path (upload, nearest-neighbour blow-up, filtered shrink) on SDL's
// software renderer: what a machine without a GPU would pay without the CPU path.
void BM_TexturePresenterSoftware(benchmark::State& state) {
    Screen screen = shopScreen();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)), 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (surface != nullptr) SDL_FreeSurface(surface);
        return;
    }
    {
        tarven::TexturePresenter presenter(renderer);
        if (!presenter.createTextures()) state.SkipWithError(SDL_GetError());
        Shimmer shimmer;
        for (auto _ : state) {
            shimmer.apply(screen);
            presenter.upload(screen);
            presenter.draw(true);
            SDL_RenderFlush(renderer);
            benchmark::ClobberMemory();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_TexturePresenterSoftware)->Apply(windowSizes);

// An overlay as full as the menu's: every row of text, one of them picked.
tarven::OverlayText fullOverlay() {
    tarven::OverlayText text;
    for (int row = 0; row < tarven::kOverlayRows; ++row) text.rows.push_back("  up       W          up       8 Volume");
    text.picked = 13;
    return text;
}

// The first run's hint: one row at the bottom, the picture elsewhere.
tarven::OverlayText hintOverlay() {
    tarven::OverlayText text;
    text.rows.assign(tarven::kOverlayRows, "");
    text.rows.back() = " F1: keys and menu";
    text.panel = false;
    return text;
}

// The overlay's words into its 320 x 200 picture: once each time they change.
void BM_OverlayDraw(benchmark::State& state) {
    const tarven::OverlayText text = fullOverlay();
    tarven::OverlayPixels pixels;
    for (auto _ : state) {
        tarven::drawOverlay(text, pixels);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_OverlayDraw);

// The open overlay blended over the whole 4:3 area on the CPU, as the CPU path and the
// page do once for each change while the game is held.
void BM_OverlayBlend(benchmark::State& state) {
    const PixelSize area = areaOf(state);
    std::vector<std::uint32_t> target(static_cast<std::size_t>(area.width) * area.height, 0xFF804020u);
    tarven::OverlayPixels pixels;
    tarven::drawOverlay(fullOverlay(), pixels);
    for (auto _ : state) {
        tarven::blendOverlay(pixels, target.data(), area.width, area);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(target.size()));
    state.SetLabel("items = output pixels");
}
BENCHMARK(BM_OverlayBlend)->Apply(windowSizes);

// The CPU path's frame with an overlay: the open menu (everything drawn again, then the
// blend, for a change while held), or the hint over a twinkling shop (its strip only).
void BM_SurfacePresenterOverlay(benchmark::State& state) {
    const bool hint = state.range(2) != 0;
    Screen screen = shopScreen();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)), 32, SDL_PIXELFORMAT_RGB888);
    if (surface == nullptr) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    tarven::OverlayPixels pixels;
    tarven::drawOverlay(hint ? hintOverlay() : fullOverlay(), pixels);
    tarven::SurfacePresenter presenter;
    presenter.setOverlay(&pixels);
    presenter.draw(screen, surface);
    Shimmer shimmer;
    for (auto _ : state) {
        if (hint) shimmer.apply(screen);
        benchmark::DoNotOptimize(presenter.draw(screen, surface).data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(hint ? "hint over the twinkle" : "menu, held");
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_SurfacePresenterOverlay)
    ->Args({960, 720, 0})->Args({1920, 1080, 0})->Args({3840, 2160, 0})
    ->Args({960, 720, 1})->Args({1920, 1080, 1})->Args({3840, 2160, 1});

// The texture path's frame with the overlay on (one more copy into the upscale target),
// on SDL's software renderer; on a GPU that copy is a textured quad.
void BM_TexturePresenterOverlaySoftware(benchmark::State& state) {
    Screen screen = shopScreen();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(state.range(0)),
                                                          static_cast<int>(state.range(1)), 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (surface != nullptr) SDL_FreeSurface(surface);
        return;
    }
    {
        tarven::OverlayPixels pixels;
        tarven::drawOverlay(fullOverlay(), pixels);
        tarven::TexturePresenter presenter(renderer);
        if (!presenter.createTextures()) state.SkipWithError(SDL_GetError());
        presenter.setOverlay(&pixels);
        for (auto _ : state) {
            presenter.upload(screen);
            presenter.draw(true);
            SDL_RenderFlush(renderer);
            benchmark::ClobberMemory();
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_TexturePresenterOverlaySoftware)->Apply(windowSizes);

}  // namespace
