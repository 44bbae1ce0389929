#pragma once
#include <memory>

#include <optional>
#include <string>
#include <vector>

#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"
#include "settings/DesktopSetup.h"
#include "desktop/SdlAudio.h"
#include "desktop/SdlPads.h"
#include "desktop/WindowConnection.h"
#include "screenshot/ScreenshotTaker.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;
struct SDL_Keysym;

namespace tarven {

class SurfacePresenter;
class TexturePresenter;

// The real machine: a resizable window (or the whole desktop) showing the framebuffer
// at 4:3, the keyboard, gamepads, and the speaker on the default audio device. Closing
// the window, SIGINT or SIGTERM end the program at once, with success, in every phase:
// every way out throws ProgramExit for main to catch.
//
// Keys no player uses are the machine's own: Alt+Enter and F11 fullscreen, F8 mute,
// F9 and F10 the volume down and up, F12 and Print Screen a screenshot. What they
// change is told to the listener, to be remembered.
class SdlPlatform : public FramebufferPlatform {
public:
    explicit SdlPlatform(DesktopSetup setup = {}, SetupListener* listener = nullptr);
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;
    ~SdlPlatform() override;

    [[noreturn]] void endProgram() override;

    // A standing line in the window's title, such as what a network game is doing; the
    // notices of the machine's keys show over it for their moment. Empty: none.
    void showStatus(const std::string& text);

protected:
    void openDisplay() override;
    double now() override;
    void waitForInput(double until) override;
    void present(const Screen& screen) override;
    double frameInterval() const override { return frameInterval_; }
    void startTone(float frequencyHz, double start, double end) override;

private:
    // One line on stderr, exit status 1.
    [[noreturn]] void fail(const char* what);
    [[noreturn]] void failWith(const char* what, const char* reason);
    [[noreturn]] void quit(int status);
    void release();
    void handle(const SDL_Event& event);
    void takeQueuedEvents();
    void toggleFullscreen();
    // The machine's own keys; false for the game's.
    bool machineKey(const SDL_Keysym& key, bool repeat);
    void changeVolume(int step);
    void toggleMute();
    void applyLevel();
    void tell(SetupChange what);
    // Says something in the window's title for a couple of seconds.
    void notice(const std::string& text);
    std::string standingTitle() const;
    // The notices, screenshots and settings' timings, after every frame.
    void afterFrame();
    void takePadKeys();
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
    SdlPads pads_;
    std::vector<std::string> padKeys_;
    // Ended in release(), so that a picture still being written is finished before exit.
    std::optional<ScreenshotTaker> screenshots_{std::in_place};
    DesktopSetup setup_;
    SetupListener* listener_;
    double noticeEnds_ = 0.0;  // 0: the title is the standing one
    std::string status_;
    PixelSize windowedSize_{};  // the window's size out of fullscreen
    bool videoStarted_ = false;
    bool hidden_ = false;          // minimised or otherwise not on screen
    double lastLook_ = -1.0;        // when the window system's events were last taken in
    std::uint64_t handledEvents_ = 0;
    double resizeSettlesAt_ = 0.0;  // the upscale texture is remade only after this
    double frameInterval_ = 1.0 / kDefaultFrameRate;
};

}  // namespace tarven
