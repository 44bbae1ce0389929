#pragma once
#include <optional>
#include <string>

#include "platform/FramebufferPlatform.h"
#include "platform/LogLine.h"
#include "platform/MachineOverlay.h"
#include "platform/ProgramExit.h"
#include "desktop/EventPump.h"
#include "desktop/MachineKeys.h"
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
// Keys no player uses are the machine's own (MachineKeys.h): the overlay, fullscreen, the
// volume and a screenshot. What they change is told to the listener, to be remembered.
//
// F1 (or a pad's Start) opens the overlay over the picture: the menu's words, drawn by
// the window at the picture's scale. While it is open the game is held in this machine's
// wait: no pass runs, no key reaches the game, and only the overlay's changes are shown.
// An overlay that holds no game (a network game's keys) shows over it as it goes on,
// and the game's keys reach it.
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
    // Who plays, when the computer does: always at the end of the title. Empty: people.
    void showPlayers(const std::string& text);
    // A standing line at the top of the picture, over it (never in it), for what the
    // player must see there: a host waiting, a replay's progress. Empty: none.
    void showNotice(const std::string& text);
    // The replay the keys and the timeline scrub while one plays; none: no replay.
    void setReplayScrubber(ReplayScrubber* scrubber);
    // What F1 opens; none: F1 does nothing.
    void setOverlayMenu(OverlayMenu* menu) { overlay_.setMenu(menu); }
    // Where a window that cannot open and a screenshot that failed are told, for main.
    void logTo(LogLine log) { log_ = std::move(log); }
    // A line at the bottom of the picture and in the title, for its first `seconds`.
    void showHint(const std::string& text, double seconds);
    // After a game that had to stop: the picture as it was, with the notice over it that
    // says why, for `seconds` or until a key or the window's close.
    void showNoticeAfterGame(double seconds);

protected:
    void openDisplay() override;
    double now() override;
    void waitForInput(double until) override;
    void present(const Screen& screen) override;
    double frameInterval() const override { return window_.frameInterval(); }
    void startTone(float frequencyHz, double start, double end) override;

private:
    // One line to the log, exit status 1.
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
    // While the overlay is open, or a replay is paused: takes in events, showing the
    // overlay (the timeline) as it changes.
    void holdGame();
    // The overlay's keys, pointer and pad buttons; true for those it took.
    bool overlayKey(const SDL_Keysym& key);
    void overlayPadKey(const std::string& key);
    void overlayEvent(const SDL_Event& event);
    // What the overlay asked of the window; false for none (the event was the game's).
    bool carryOut(std::optional<OverlayRequest> request);
    void soundKey(MachineKey key);
    void toggleFullscreen();
    MachineState machineState() const;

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
    MachineOverlay overlay_;
    double hintTitleEnds_ = 0.0;  // the hint's line in the title, until F1 ends it
    LogLine log_;
};

}  // namespace tarven
