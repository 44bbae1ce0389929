#pragma once
#include <optional>
#include <string>

#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"
#include "desktop/EventPump.h"
#include "desktop/SdlAudio.h"
#include "desktop/SdlWindow.h"
#include "desktop/TitleNotices.h"
#include "screenshot/ScreenshotTaker.h"

union SDL_Event;
struct SDL_Keysym;

namespace tarven {

// The real machine: a resizable window (or the whole desktop) showing the framebuffer
// at 4:3, the keyboard, gamepads, and the speaker on the default audio device. Closing
// the window, SIGINT or SIGTERM end the program at once, with success, in every phase:
// every way out throws ProgramExit for main to catch.
//
// Keys no player uses are the machine's own (MachineKeys.h): fullscreen, the volume and
// a screenshot. What they change is told to the listener, to be remembered.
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
    double frameInterval() const override { return window_.frameInterval(); }
    void startTone(float frequencyHz, double start, double end) override;

private:
    // One line on stderr, exit status 1.
    [[noreturn]] void fail(const char* what);
    [[noreturn]] void failWith(const char* what, const char* reason);
    [[noreturn]] void quit(int status);
    void release();
    // Every event that is no gamepad's.
    void handle(const SDL_Event& event);
    // The machine's own keys; false for the game's.
    bool machineKey(const SDL_Keysym& key, bool repeat);
    void applyLevel();
    void tell(SetupChange what);
    void notice(const std::string& text);
    // The notices, screenshots and settings' timings, after every frame.
    void afterFrame();

    SdlWindow window_;
    EventPump pump_;
    SdlAudio audio_;
    bool audioOpen_ = false;
    // Ended in release(), so that a picture still being written is finished before exit.
    std::optional<ScreenshotTaker> screenshots_{std::in_place};
    DesktopSetup setup_;
    SetupListener* listener_;
    TitleNotices titles_;
    bool videoStarted_ = false;
};

}  // namespace tarven
