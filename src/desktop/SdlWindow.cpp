/*
 * Opens an SDL window, picks one of two ways to fill it, and passes frames, overlays and window
 * events on to that one. open() creates the window and lets chooseRenderer() set either textures_
 * or surface_; later calls go to whichever is set. handle() and toggleFullscreen() keep the state
 * present() reads: hidden_ stops drawing, and resizeSettlesAt_ holds back the remaking of the
 * upscale texture. The `now` given to these calls must come from one clock in seconds, since the
 * times are compared with each other.
 */
#include "desktop/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

#include "desktop/GpuRenderer.h"
#include "desktop/SurfacePresenter.h"
#include "desktop/TexturePresenter.h"
#include "desktop/WindowIcon.h"

namespace tarven {

namespace {

// While a window edge is being dragged the sizes change every few milliseconds; the
// upscale texture is made anew only once they have stopped for this long.
constexpr double kResizeSettleSeconds = 0.25;

// SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this holds for both
// kinds of fullscreen.
bool isFullscreen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

}  // namespace

// Constructor and destructor are defined here because the header only declares the presenters, and
// unique_ptr needs their full types to delete them.
SdlWindow::SdlWindow() = default;

SdlWindow::~SdlWindow() { close(); }

const char* SdlWindow::open(const DesktopSetup& setup, const std::string& title) {
    PixelSize usable{640, 480};
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) usable = {bounds.w, bounds.h};
    PixelSize size = setup.windowSize.value_or(initialWindowSize(usable));
    // A size from the setup or a small desktop can ask for less than the shown size; each side is
    // raised on its own to that minimum.
    size = {std::max(size.width, kShownWidth), std::max(size.height, kShownHeight)};
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (setup.fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
    if (window_ == nullptr) return "cannot open the window (SDL_CreateWindow)";
    title_ = title;
    windowedSize_ = size;
    SDL_SetWindowMinimumSize(window_, kShownWidth, kShownHeight);
    setWindowIcon(window_);
    // Keys are read from their symbols; with text input on, an input method could hold
    // them back.
    SDL_StopTextInput();

    if (setup.fullscreen) SDL_ShowCursor(SDL_DISABLE);

    // On failure the window stays created and isOpen() is true; close() or the destructor destroys
    // it.
    if (const char* failure = chooseRenderer()) return failure;
    readRefreshRate();
    return nullptr;
}

const char* SdlWindow::chooseRenderer() {
    renderer_ = createGpuRenderer(window_);
    if (renderer_ != nullptr) {
        textures_ = std::make_unique<TexturePresenter>(renderer_);
        if (!textures_->createTextures()) return "cannot make the picture texture (SDL_CreateTexture)";
        // The window shows black, not whatever was under it, until the first frame.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return nullptr;
    }
    // Reached only when the window has no renderer: SDL does not allow a window's surface to be
    // used together with one.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return "cannot draw in the window (SDL_GetWindowSurface)";
    surface_ = std::make_unique<SurfacePresenter>();
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
    return nullptr;
}

void SdlWindow::readRefreshRate() {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // The tests run in this order so that `mode` is read only after SDL has filled it. A rate
    // outside 24 to 500, such as the 0 SDL gives for an unknown one, falls back to
    // kDefaultFrameRate; a rate of 60 gives an interval of about 0.0167 s.
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
                       mode.refresh_rate <= 500;
    frameInterval_ = 1.0 / (known ? mode.refresh_rate : kDefaultFrameRate);
}

void SdlWindow::close() {
    // The textures go before their renderer.
    textures_.reset();
    surface_.reset();
    // Each pointer is cleared once released, so a second close(), such as the destructor's after
    // an explicit one, does nothing.
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
}

bool SdlWindow::present(const Screen& screen, double now) {
    if (hidden_) return false;
    if (textures_ != nullptr) {
        textures_->upload(screen);
        // A size change at 10.0 s keeps the old upscale texture in use until 10.25 s, and each
        // further change moves that time on.
        textures_->draw(now >= resizeSettlesAt_);
        SDL_RenderPresent(renderer_);
    } else if (surface_ != nullptr) {
        // Asked anew each time: SDL makes a new surface after a resize.
        const std::vector<SDL_Rect>& changed = surface_->draw(screen, SDL_GetWindowSurface(window_));
        if (!changed.empty()) SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
    }
    return true;
}

void SdlWindow::setOverlay(const OverlayText& text) {
    if (text == overlayText_) return;
    overlayText_ = text;
    // The surface presenter keeps a pointer to overlay_, so the pixels live in a member. They are
    // rewritten in place, and the presenter must be told again below to rescan or upload them.
    if (!text.empty()) drawOverlay(text, overlay_);
    const OverlayPixels* shown = text.empty() ? nullptr : &overlay_;
    if (textures_ != nullptr) textures_->setOverlay(shown);
    if (surface_ != nullptr) surface_->setOverlay(shown);
}

PixelRect SdlWindow::pictureInWindow() const {
    PixelSize size;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &size.width, &size.height);
    return pictureArea(size);
}

void SdlWindow::setTitle(const std::string& title) {
    if (window_ == nullptr || title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title.c_str());
}

std::optional<bool> SdlWindow::toggleFullscreen(double now) {
    const bool fullscreen = isFullscreen(window_);
    std::optional<bool> toggled;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
        toggled = !fullscreen;
    }
    // Going in or out of fullscreen changes the size just as a drag does, so the upscale texture
    // waits here too.
    resizeSettlesAt_ = now + kResizeSettleSeconds;
    return toggled;
}

std::optional<PixelSize> SdlWindow::handle(const SDL_WindowEvent& event, double now) {
    switch (event.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN: hidden_ = false; break;
        case SDL_WINDOWEVENT_EXPOSED:
            hidden_ = false;
            // The surface presenter otherwise reports only what changed, which would leave the
            // lost parts of the window unpainted. The texture path redraws its whole output at
            // every frame and needs no such call.
            if (surface_ != nullptr) surface_->invalidate();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            resizeSettlesAt_ = now + kResizeSettleSeconds;
            // Fullscreen sizes never reach windowedSize_. A window of 960 x 720 that goes
            // fullscreen and comes back at 960 x 720 so returns nothing, while a drag to 1000 x
            // 750 stores and returns that size.
            if (!isFullscreen(window_)) {
                PixelSize size;
                SDL_GetWindowSize(window_, &size.width, &size.height);
                // Only what the player does: not the window's first size, nor its return
                // from fullscreen.
                if (size != windowedSize_) {
                    windowedSize_ = size;
                    return size;
                }
            }
            break;
        // The new display may refresh at another rate.
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: readRefreshRate(); break;
        default: break;
    }
    return std::nullopt;
}

bool SdlWindow::remakeTextures() {
    if (textures_ == nullptr) return true;
    if (!textures_->createTextures()) return false;
    // createTextures() dropped the overlay texture as well, so it is uploaded again from the
    // pixels kept here.
    textures_->setOverlay(overlayText_.empty() ? nullptr : &overlay_);
    return true;
}

}  // namespace tarven
