/*
 * Joins the game loop to SDL: events come in through the pump, frames go out through the window,
 * tones through the audio device. Each key is offered in turn to the machine's own keys, the
 * overlay and the replay, and what none of them takes goes into the game's key buffer. Whatever
 * changes the setup writes it to `setup_` and tells the listener. Stop signals are only noticed
 * where a wait checks for them. Leaving goes through quit(), which releases everything and throws
 * ProgramExit; ending one game for the next throws it too but keeps the window.
 */
#include "desktop/SdlPlatform.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/SteadyClock.h"
#include "platform/ToneStream.h"
#include "desktop/MachineKeys.h"
#include "desktop/SdlKeys.h"
#include "desktop/StopSignals.h"
#include "desktop/VideoStart.h"

namespace tarven {

// The pump's callbacks capture `this` while later members are not yet constructed, so they must
// not run before openDisplay() starts the pump.
SdlPlatform::SdlPlatform(DesktopSetup setup, SetupListener* listener)
    : pump_([this](const SDL_Event& event) { handle(event); }, [this](const std::string& key) { overlayPadKey(key); }),
      setup_(setup),
      listener_(listener) {
    catchStopSignals();
}

SdlPlatform::~SdlPlatform() { release(); }

void SdlPlatform::openDisplay() {
    // A later game plays in the same window, so an open one is left as it is.
    if (window_.isOpen()) return;
    std::string reasons;
    // The reasons of several drivers are joined here, where fail() would give only SDL's last
    // error.
    if (!startVideo(reasons)) failWith("cannot open a window, no display answered", reasons.c_str());
    // Set before the window opens, so that a failure there still reaches SDL_Quit in release().
    videoStarted_ = true;
    if (const char* failure = window_.open(setup_, titles_.title(now()))) fail(failure);
    // No audio device is no error: the game then plays silent, at the same pace.
    applyLevel();
    audioOpen_ = audio_.open();
    pump_.start(window_.sdlWindow(), setup_.swapPads);
}

double SdlPlatform::now() { return steadySeconds(); }

// A signal may arrive during the game's pass or during the wait, hence a check on each side. The
// hold happens inside this call: the game gets no control back until the overlay lets go.
void SdlPlatform::waitForInput(double until) {
    if (stopRequested()) quit(0);
    if (videoStarted_) pump_.waitForInput(until);
    if (stopRequested()) quit(0);
    if (overlay_.held()) holdGame();
}

void SdlPlatform::setReplayScrubber(ReplayScrubber* scrubber) { overlay_.setScrubber(scrubber); }

void SdlPlatform::present(const Screen& screen) {
    afterFrame();
    const double t = now();
    window_.setOverlay(overlay_.text(machineState(), t));
    // A window that is not on screen shows nothing, and the pump is then not told of a frame.
    if (window_.present(screen, t)) pump_.framePresented();
}

MachineState SdlPlatform::machineState() const { return {setup_.volume, setup_.mute, setup_.fullscreen}; }

void SdlPlatform::showHint(const std::string& text, double seconds) {
    const double t = now();
    // When the overlay does not take the hint, the title is left alone too.
    if (!overlay_.showHint(text, t + seconds)) return;
    hintTitleEnds_ = t + seconds;
    titles_.notice(text, t, seconds);
    window_.setTitle(titles_.title(t));
}

void SdlPlatform::holdGame() {
    const double start = now();
    overlay_.markChanged();  // the picture the game stands at, shown at once
    while (overlay_.held()) {
        if (overlay_.takeChanged()) {
            present(screen());
        }
        // Asks the pump directly: this class's own waitForInput() would enter holdGame() again.
        // Waiting one frame at most keeps the signal check and the timings below running without
        // input.
        pump_.waitForInput(now() + frameInterval());
        if (stopRequested()) quit(0);
        // The notices' ends and the settings' timings, as after a frame.
        window_.setTitle(titles_.title(now()));
        if (listener_ != nullptr) listener_->tick(now(), false);
    }
    // The picture as it is without the overlay, before the game draws on.
    present(screen());
    // Hands on the length of the hold: from 100.0 to 112.5 seconds gives 12.5.
    resumeAfterHold(now() - start);
}

// True means the event was the overlay's, even when the request is None or Close and nothing is
// left to do; only an empty request lets a pad button or key go on to the game.
bool SdlPlatform::carryOut(std::optional<OverlayRequest> request) {
    // The hint has been heard once the overlay opened: its line leaves the title too.
    if (overlay_.isOpen() && hintTitleEnds_ > now()) titles_.endNotice();
    // Zeroed so that opening the overlay later does not cut short some other key's notice.
    if (overlay_.isOpen()) hintTitleEnds_ = 0.0;
    if (!request) return false;
    switch (*request) {
        case OverlayRequest::None:
        case OverlayRequest::Close: break;
        // No break is needed: quit() never returns.
        case OverlayRequest::Quit: quit(0);
        // Throws without quit(), so release() does not run and window, audio and pump live on.
        // Keys still buffered are dropped first, or the next game would read them.
        case OverlayRequest::EndGame:
            // The window stays open for the game the menu chose.
            clearKeys();
            if (listener_ != nullptr) listener_->tick(now(), false);
            throw ProgramExit{0};
        case OverlayRequest::VolumeDown: soundKey(MachineKey::VolumeDown); break;
        case OverlayRequest::VolumeUp: soundKey(MachineKey::VolumeUp); break;
        case OverlayRequest::Mute: soundKey(MachineKey::Mute); break;
        case OverlayRequest::Fullscreen: toggleFullscreen(); break;
    }
    return true;
}

bool SdlPlatform::overlayKey(const SDL_Keysym& key) { return carryOut(overlay_.key(overlayKeyOf(key))); }

void SdlPlatform::overlayPadKey(const std::string& key) {
    if (!carryOut(overlay_.padKey(key))) keyPressed(key);
}

void SdlPlatform::overlayEvent(const SDL_Event& event) {
    const PixelRect area = window_.pictureInWindow();
    if (event.type == SDL_MOUSEMOTION) {
        overlay_.pointerMoved(area, event.motion.x, event.motion.y, machineState());
    } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        carryOut(overlay_.click(area, event.button.x, event.button.y));
    }
}

void SdlPlatform::startTone(float frequencyHz, double start, double end) {
    if (audioOpen_) audio_.scheduleTone(frequencyHz, start, end);
}

void SdlPlatform::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quit(0);
        case SDL_KEYDOWN:
            // The order decides who gets the key, and the first taker stops the chain: machine
            // keys work even with the overlay open, and the game sees only what all three refused.
            if (machineKey(event.key.keysym, event.key.repeat != 0) || overlayKey(event.key.keysym) ||
                overlay_.replayKey(replayKeyOf(event.key.keysym), event.key.keysym.sym == SDLK_ESCAPE)) {
                // not the game's
            } else if (const std::string key = pcKey(event.key.keysym); !key.empty()) {
                keyPressed(key);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit(0);
            // holdGame() draws only on a change, so any window event, such as being uncovered,
            // must count as one or the held picture would stay spoiled.
            overlay_.markChanged();
            if (const std::optional<PixelSize> size = window_.handle(event.window, now())) {
                setup_.windowSize = *size;
                tell(SetupChange::WindowSize);
            }
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
            overlayEvent(event);
            break;
        case SDL_RENDER_DEVICE_RESET:
            if (!window_.remakeTextures()) fail("cannot make the picture texture again (SDL_CreateTexture)");
            break;
        default:
            break;
    }
}

bool SdlPlatform::machineKey(const SDL_Keysym& pressed, bool repeat) {
    const std::optional<MachineKey> key = machineKeyOf(pressed);
    if (!key) return false;
    // The repeat is swallowed rather than refused: false would pass it on to the overlay and the
    // game.
    if (repeat && !repeatsWhenHeld(*key)) return true;
    switch (*key) {
        case MachineKey::Overlay:
            overlay_.toggle();
            // Asks for nothing; it is called for its first lines, which take the hint out of the
            // title if the overlay has just opened.
            carryOut(OverlayRequest::None);
            break;
        case MachineKey::Fullscreen: toggleFullscreen(); break;
        case MachineKey::Screenshot:
            if (screenshots_) screenshots_->take(screen());
            break;
        case MachineKey::Mute:
        case MachineKey::VolumeDown:
        case MachineKey::VolumeUp: soundKey(*key); break;
    }
    overlay_.markChanged();
    return true;
}

void SdlPlatform::toggleFullscreen() {
    // None means the window system refused: the setup then stays as it was and the listener hears
    // nothing.
    if (const std::optional<bool> fullscreen = window_.toggleFullscreen(now())) {
        setup_.fullscreen = *fullscreen;
        tell(SetupChange::Fullscreen);
    }
}

void SdlPlatform::soundKey(MachineKey key) {
    const SoundKeyEffect effect = pressSoundKey(key, setup_);
    for (SetupChange change : effect.changes) tell(change);
    applyLevel();
    notice(effect.notice);
}

void SdlPlatform::applyLevel() { audio_.setLevel(speakerLevel(setup_.volume, setup_.mute)); }

void SdlPlatform::tell(SetupChange what) {
    if (listener_ != nullptr) listener_->changed(what, setup_, now());
}

void SdlPlatform::notice(const std::string& text) {
    const double t = now();
    titles_.notice(text, t);
    window_.setTitle(titles_.title(t));
}

void SdlPlatform::showStatus(const std::string& text) {
    titles_.setStatus(text);
    window_.setTitle(titles_.title(now()));
}

void SdlPlatform::showPlayers(const std::string& text) {
    titles_.setPlayers(text);
    window_.setTitle(titles_.title(now()));
}

void SdlPlatform::showNotice(const std::string& text) { overlay_.setNotice(text); }

// Runs after the game's loop has ended, so it drives the pump and the drawing itself. Presses are
// compared with the count at the start, so keys pressed earlier do not end it. With 5 seconds
// asked and a 60 Hz display it wakes about every 1/60 s, and the last wait is cut to `until`.
void SdlPlatform::showNoticeAfterGame(double seconds) {
    if (!window_.isOpen()) return;
    const double until = now() + seconds;
    const std::uint64_t presses = keyBuffer().pressCount();
    try {
        while (now() < until && keyBuffer().pressCount() == presses) {
            present(screen());
            pump_.waitForInput(std::min(until, now() + frameInterval()));
            if (stopRequested()) quit(0);
        }
    } catch (const ProgramExit&) {
        // The window was closed: nothing more to show.
    }
}

void SdlPlatform::afterFrame() {
    const double t = now();
    window_.setTitle(titles_.title(t));
    // The taker is empty once release() has run. A finished picture is reported once polled, and
    // its notice replaces the title set just above.
    if (const std::optional<ScreenshotResult> shot = screenshots_ ? screenshots_->poll() : std::nullopt) {
        if (shot->ok()) {
            notice("screenshot " + shot->path.string());
        } else if (log_) {
            log_(shot->error);
        }
    }
    if (listener_ != nullptr) listener_->tick(t, false);
}

void SdlPlatform::endProgram() { quit(0); }

// SDL's error is read as the argument, before quit() makes further SDL calls that could replace
// it.
void SdlPlatform::fail(const char* what) { failWith(what, SDL_GetError()); }

void SdlPlatform::failWith(const char* what, const char* reason) {
    if (log_) log_(std::string(what) + ": " + reason);
    quit(1);
}

// The listener's last tick comes while everything is still up; the release comes before the throw,
// so the window is gone by the time ProgramExit is caught.
void SdlPlatform::quit(int status) {
    if (listener_ != nullptr) listener_->tick(now(), true);
    release();
    throw ProgramExit{status};
}

// Runs again from the destructor after quit(), so the flags keep audio and SDL from being shut
// down twice. The order matters: the pump stops before its window closes, and SDL_Quit comes last
// because the others still use SDL.
void SdlPlatform::release() {
    screenshots_.reset();
    pump_.stop();
    if (audioOpen_) audio_.close();
    audioOpen_ = false;
    window_.close();
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
}

}  // namespace tarven
