// Both ways of showing the picture, on plain SDL surfaces (no window needed): where the
// picture lands, the black around it, what is reported as changed, and the overlay over it.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "desktop/SurfacePresenter.h"
#include "desktop/TexturePresenter.h"

namespace tarven {
namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

SurfacePtr makeSurface(int width, int height, Uint32 format) {
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format));
    if (surface != nullptr) SDL_FillRect(surface.get(), nullptr, SDL_MapRGB(surface->format, 90, 90, 90));
    return surface;
}

SDL_Color colourAt(SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
    Uint32 pixel = 0;
    SDL_memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    SDL_Color c{};
    SDL_GetRGB(pixel, surface->format, &c.r, &c.g, &c.b);
    return c;
}

// Quarters in four colours, so that a misplaced or mirrored picture shows.
Screen quarters() {
    Screen screen;
    screen.reset();
    screen.setColor(12);  // light red, top left
    screen.fill(0, 0, 159, 99);
    screen.setColor(10);  // light green, top right
    screen.fill(160, 0, 319, 99);
    screen.setColor(14);  // yellow, bottom left
    screen.fill(0, 100, 159, 199);
    screen.setColor(15);  // white, bottom right
    screen.fill(160, 100, 319, 199);
    return screen;
}

void expectColour(SDL_Surface* surface, int x, int y, int r, int g, int b) {
    const SDL_Color c = colourAt(surface, x, y);
    EXPECT_NEAR(c.r, r, 8) << "at " << x << "," << y;
    EXPECT_NEAR(c.g, g, 8) << "at " << x << "," << y;
    EXPECT_NEAR(c.b, b, 8) << "at " << x << "," << y;
}

// 1200 x 600: the picture is 800 x 600 from x = 200, black bars on either side.
void expectQuartersLetterboxed(SDL_Surface* surface) {
    expectColour(surface, 0, 300, 0, 0, 0);
    expectColour(surface, 199, 10, 0, 0, 0);
    expectColour(surface, 1000, 590, 0, 0, 0);
    expectColour(surface, 1199, 300, 0, 0, 0);
    expectColour(surface, 205, 5, 255, 85, 85);
    expectColour(surface, 995, 5, 85, 255, 85);
    expectColour(surface, 205, 595, 255, 255, 85);
    expectColour(surface, 995, 595, 255, 255, 255);
}

class SurfacePresenterTest : public ::testing::TestWithParam<Uint32> {};

TEST_P(SurfacePresenterTest, DrawsLetterboxedAndReportsOnlyWhatChanged) {
    SurfacePtr surface = makeSurface(1200, 600, GetParam());
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    Screen screen = quarters();
    SurfacePresenter presenter;
    const std::vector<SDL_Rect> first = presenter.draw(screen, surface.get());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].w, 1200);
    EXPECT_EQ(first[0].h, 600);
    expectQuartersLetterboxed(surface.get());

    EXPECT_TRUE(presenter.draw(screen, surface.get()).empty());
    screen.setPaletteEntry(15, 63);  // white turns red: only the bottom right quarter
    const std::vector<SDL_Rect> changed = presenter.draw(screen, surface.get());
    ASSERT_FALSE(changed.empty());
    for (const SDL_Rect& r : changed) {
        EXPECT_GE(r.x, 200 + 400 - 2);
        EXPECT_GE(r.y, 300 - 2);
        EXPECT_LE(r.x + r.w, 1000);
        EXPECT_LE(r.y + r.h, 600);
    }
    expectColour(surface.get(), 995, 595, 255, 0, 0);
    expectColour(surface.get(), 205, 595, 255, 255, 85);

    presenter.invalidate();
    EXPECT_EQ(presenter.draw(screen, surface.get()).size(), 1u);
}

// The open menu's overlay: opaque blue over the top left quarter, the translucent panel
// (alpha 0xE0, which keeps 31 of 256) over the rest.
OverlayPixels menuLike() {
    OverlayPixels overlay;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            overlay[static_cast<std::size_t>(y * kScreenWidth + x)] = x < 160 && y < 100 ? 0xFF0000FFu : 0xE0000000u;
        }
    }
    return overlay;
}

// The first run's hint: an opaque black strip over the bottom eight rows, nothing above.
OverlayPixels hintLike() {
    OverlayPixels overlay{};
    std::fill(overlay.begin() + 192 * kScreenWidth, overlay.end(), 0xFF000000u);
    return overlay;
}

TEST_P(SurfacePresenterTest, BlendsTheOverlayOverThePictureOnceAndLeavesItWhole) {
    SurfacePtr surface = makeSurface(1200, 600, GetParam());
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    Screen screen = quarters();
    SurfacePresenter presenter;
    presenter.draw(screen, surface.get());
    const OverlayPixels menu = menuLike();
    presenter.setOverlay(&menu);
    for (int frame = 0; frame < 3; ++frame) {  // drawn again, never darker
        EXPECT_EQ(presenter.draw(screen, surface.get()).size(), 1u);
        expectColour(surface.get(), 205, 5, 0, 0, 255);
        expectColour(surface.get(), 995, 5, 10, 31, 10);
        expectColour(surface.get(), 995, 595, 31, 31, 31);
        expectColour(surface.get(), 0, 300, 0, 0, 0);
    }
    presenter.setOverlay(nullptr);
    presenter.draw(screen, surface.get());
    expectQuartersLetterboxed(surface.get());

    // The hint stays over what changes under it, and what it covers is reported.
    const OverlayPixels hint = hintLike();
    presenter.setOverlay(&hint);
    presenter.draw(screen, surface.get());
    screen.setPaletteEntry(15, 63);  // white turns red
    const std::vector<SDL_Rect> changed = presenter.draw(screen, surface.get());
    expectColour(surface.get(), 995, 500, 255, 0, 0);
    expectColour(surface.get(), 995, 595, 0, 0, 0);
    expectColour(surface.get(), 205, 500, 255, 255, 85);
    bool stripReported = false;
    for (const SDL_Rect& r : changed) stripReported = stripReported || (r.y <= 576 && r.y + r.h >= 600 && r.x <= 200 && r.x + r.w >= 1000);
    EXPECT_TRUE(stripReported);
}

// X11's 32-bit surfaces, and a layout the scaler cannot write into directly.
INSTANTIATE_TEST_SUITE_P(Formats, SurfacePresenterTest,
                         ::testing::Values(SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_ABGR8888));

TEST(TexturePresenter, DrawsLetterboxedOnARenderer) {
    SurfacePtr surface = makeSurface(1200, 600, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface.get());
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        TexturePresenter presenter(renderer);
        ASSERT_TRUE(presenter.createTextures()) << SDL_GetError();
        presenter.upload(quarters());
        presenter.draw(true);
        SDL_RenderFlush(renderer);
        EXPECT_EQ(presenter.upscaled(), (PixelSize{960, 600}));
        expectQuartersLetterboxed(surface.get());

        // The overlay through the same two stages, then gone again.
        const OverlayPixels menu = menuLike();
        presenter.setOverlay(&menu);
        presenter.draw(true);
        SDL_RenderFlush(renderer);
        expectColour(surface.get(), 205, 5, 0, 0, 255);
        expectColour(surface.get(), 995, 5, 10, 31, 10);
        expectColour(surface.get(), 995, 595, 31, 31, 31);
        presenter.setOverlay(nullptr);
        presenter.draw(true);
        SDL_RenderFlush(renderer);
        expectQuartersLetterboxed(surface.get());
    }
    SDL_DestroyRenderer(renderer);
}

}  // namespace
}  // namespace tarven
