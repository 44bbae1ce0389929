#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/FramebufferPlatform.h"
#include "platform/Overlay.h"
#include "platform/PresentLayout.h"
#include "platform/Screen.h"
#include "settings/DesktopSetup.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_WindowEvent;

namespace tarven {

class SurfacePresenter;
class TexturePresenter;

// The game's window, resizable or the whole desktop, with the framebuffer in it at 4:3:
// drawn by a GPU renderer, or on the CPU into the window's surface when the only
// renderers would rasterize in software anyway.
class SdlWindow {
public:
    SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow();

    // Opens the window as the setup says, black until the first frame, on SDL's started
    // video. Null once it is open, else what failed (SDL_GetError says why).
    const char* open(const DesktopSetup& setup, const std::string& title);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* sdlWindow() const { return window_; }

    // False when the window is not on screen, and nothing was shown.
    bool present(const Screen& screen, double now);
    // What shows over the picture from the next present on; empty: nothing. Drawn anew
    // only when it changes.
    void setOverlay(const OverlayText& text);
    // Where the picture is in the window, in the window's coordinates (the mouse's).
    PixelRect pictureInWindow() const;
    // Talks to the window system only when the title changes.
    void setTitle(const std::string& title);
    // Between the window and fullscreen: whether it is fullscreen now, none when the
    // window system refused.
    std::optional<bool> toggleFullscreen(double now);
    // The window system's news of the window; its new size when the player resized it.
    std::optional<PixelSize> handle(const SDL_WindowEvent& event, double now);
    // After the renderer's device was reset, which took the textures with it; false when
    // they cannot be made again.
    bool remakeTextures();
    // One refresh of the display the window is on.
    double frameInterval() const { return frameInterval_; }

private:
    const char* chooseRenderer();
    void readRefreshRate();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // One of the two.
    std::unique_ptr<TexturePresenter> textures_;
    std::unique_ptr<SurfacePresenter> surface_;
    std::string title_;
    OverlayText overlayText_;
    OverlayPixels overlay_{};
    PixelSize windowedSize_{};  // the window's size out of fullscreen
    bool hidden_ = false;       // minimised or otherwise not on screen
    double resizeSettlesAt_ = 0.0;  // the upscale texture is remade only after this
    double frameInterval_ = 1.0 / kDefaultFrameRate;
};

}  // namespace tarven
