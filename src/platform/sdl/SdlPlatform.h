#pragma once
#include <memory>

#include "platform/FramebufferPlatform.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/WindowConnection.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace tarven {

class SurfacePresenter;
class TexturePresenter;

// The real machine: a resizable window (or the whole desktop) showing the framebuffer
// at 4:3, the keyboard, and the speaker on the default audio device. Closing the
// window, SIGINT or SIGTERM end the program at once, with success, in every phase.
class SdlPlatform : public FramebufferPlatform {
public:
    SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;
    ~SdlPlatform() override;

    [[noreturn]] void endProgram() override;

protected:
    void openDisplay() override;
    double now() override;
    void waitForInput(double until) override;
    void present(const Screen& screen) override;
    double frameInterval() const override { return frameInterval_; }
    void startTone(float frequencyHz, double start, double end) override;

private:
    // One line on stderr, everything released, exit status 1.
    [[noreturn]] void fail(const char* what);
    [[noreturn]] void failWith(const char* what, const char* reason);
    [[noreturn]] void quit(int status);
    void release();
    void handle(const SDL_Event& event);
    void takeQueuedEvents();
    void toggleFullscreen();
    void readRefreshRate();
    void chooseRenderer();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // One of the two: textures on a GPU renderer, or the window's surface drawn on the
    // CPU when the only renderers would rasterize in software anyway.
    std::unique_ptr<TexturePresenter> textures_;
    std::unique_ptr<SurfacePresenter> surface_;
    WindowConnection connection_;
    SdlAudio audio_;
    bool audioOpen_ = false;
    bool videoStarted_ = false;
    bool hidden_ = false;          // minimised or otherwise not on screen
    double lastLook_ = -1.0;        // when the window system's events were last taken in
    std::uint64_t handledEvents_ = 0;
    double resizeSettlesAt_ = 0.0;  // the upscale texture is remade only after this
    double frameInterval_ = 1.0 / kDefaultFrameRate;
};

}  // namespace tarven
