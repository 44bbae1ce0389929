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

SdlPlatform::SdlPlatform(DesktopSetup setup, SetupListener* listener)
    : pump_([this](const SDL_Event& event) { handle(event); }, [this](const std::string& key) { overlayPadKey(key); }),
      setup_(setup),
      listener_(listener) {
    catchStopSignals();
}

SdlPlatform::~SdlPlatform() { release(); }

void SdlPlatform::openDisplay() {
    if (window_.isOpen()) return;
    std::string reasons;
    if (!startVideo(reasons)) failWith("cannot open a window, no display answered", reasons.c_str());
    videoStarted_ = true;
    if (const char* failure = window_.open(setup_, titles_.title(now()))) fail(failure);
    // No audio device is no error: the game then plays silent, at the same pace.
    applyLevel();
    audioOpen_ = audio_.open();
    pump_.start(window_.sdlWindow(), setup_.swapPads);
}

double SdlPlatform::now() { return steadySeconds(); }

void SdlPlatform::waitForInput(double until) {
    if (stopRequested()) quit(0);
    if (videoStarted_) pump_.waitForInput(until);
    if (stopRequested()) quit(0);
    if (held()) holdGame();
}

bool SdlPlatform::held() const {
    return (overlayOpen_ && menu_->holdsGame()) || (scrubber_ && scrubber_->holding() && !replayEscape_);
}

void SdlPlatform::setReplayScrubber(ReplayScrubber* scrubber) {
    scrubber_ = scrubber;
    replayEscape_ = false;
}

bool SdlPlatform::replayKey(const SDL_Keysym& key) {
    if (scrubber_ == nullptr) return false;
    if (key.sym == SDLK_ESCAPE) replayEscape_ = true;
    const std::optional<ReplayKey> pressed = replayKeyOf(key);
    if (!pressed) return false;
    scrubber_->press(*pressed);
    overlayChanged_ = true;
    return true;
}

bool SdlPlatform::replayClick(const SDL_Event& event) {
    if (scrubber_ == nullptr || overlayOpen_ || event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT) {
        return false;
    }
    const std::optional<double> at = timelineFractionAt(window_.pictureInWindow(), event.button.x, event.button.y);
    if (!at) return false;
    scrubber_->jumpToFraction(*at);
    overlayChanged_ = true;
    return true;
}

void SdlPlatform::present(const Screen& screen) {
    afterFrame();
    const double t = now();
    window_.setOverlay(overlayText(t));
    if (window_.present(screen, t)) pump_.framePresented();
}

OverlayText SdlPlatform::overlayText(double t) const {
    if (overlayOpen_ && menu_ != nullptr) {
        return menu_->text({setup_.volume, setup_.mute, setup_.fullscreen});
    }
    OverlayText text = overlayLines(notice_, t < hintEnds_ ? hint_ : std::string());
    if (scrubber_ != nullptr) text.timeline = scrubber_->timeline();
    return text;
}

void SdlPlatform::showHint(const std::string& text, double seconds) {
    const double t = now();
    hint_ = text;
    hintEnds_ = t + seconds;
    titles_.notice(text, t, seconds);
    window_.setTitle(titles_.title(t));
}

void SdlPlatform::holdGame() {
    const double start = now();
    overlayChanged_ = true;  // the picture the game stands at, shown at once
    while (held()) {
        if (overlayChanged_) {
            overlayChanged_ = false;
            present(screen());
        }
        pump_.waitForInput(now() + frameInterval());
        if (stopRequested()) quit(0);
        // The notices' ends and the settings' timings, as after a frame.
        window_.setTitle(titles_.title(now()));
        if (listener_ != nullptr) listener_->tick(now(), false);
    }
    // The picture as it is without the overlay, before the game draws on.
    present(screen());
    resumeAfterHold(now() - start);
}

void SdlPlatform::openOverlay() {
    if (menu_ == nullptr || overlayOpen_) return;
    menu_->opened();
    // The hint has been heard.
    if (hintEnds_ > now()) titles_.endNotice();
    hintEnds_ = 0.0;
    overlayOpen_ = true;
    overlayChanged_ = true;
}

void SdlPlatform::closeOverlay() {
    overlayOpen_ = false;
    overlayChanged_ = true;
}

void SdlPlatform::carryOut(OverlayRequest request) {
    overlayChanged_ = true;
    switch (request) {
        case OverlayRequest::None: break;
        case OverlayRequest::Close: closeOverlay(); break;
        case OverlayRequest::Quit: quit(0);
        case OverlayRequest::EndGame:
            // The window stays open for the game the menu chose.
            overlayOpen_ = false;
            clearKeys();
            if (listener_ != nullptr) listener_->tick(now(), false);
            throw ProgramExit{0};
        case OverlayRequest::VolumeDown: soundKey(MachineKey::VolumeDown); break;
        case OverlayRequest::VolumeUp: soundKey(MachineKey::VolumeUp); break;
        case OverlayRequest::Mute: soundKey(MachineKey::Mute); break;
        case OverlayRequest::Fullscreen: toggleFullscreen(); break;
    }
}

bool SdlPlatform::overlayKey(const SDL_Keysym& key) {
    if (!overlayOpen_) return false;
    const std::optional<OverlayKey> pressed = overlayKeyOf(key);
    // Over a game that goes on, the game's keys are its own.
    if (!menu_->holdsGame() && (!pressed || !takenOverRunningGame(*pressed))) return false;
    if (pressed) carryOut(menu_->press(*pressed));
    return true;  // no key reaches the game meanwhile
}

void SdlPlatform::overlayPadKey(const std::string& key) {
    if (isPadStart(key) && menu_ != nullptr) {
        overlayOpen_ ? closeOverlay() : openOverlay();
        return;
    }
    const std::optional<OverlayKey> pressed = overlayKeyOfPad(key);
    const bool overlays = overlayOpen_ && pressed && (menu_->holdsGame() || takenOverRunningGame(*pressed));
    if (overlays) {
        carryOut(menu_->press(*pressed));
    } else if (!overlayOpen_ || !menu_->holdsGame()) {
        keyPressed(key);
    }
}

void SdlPlatform::overlayEvent(const SDL_Event& event) {
    if (!overlayOpen_) return;
    const PixelRect area = window_.pictureInWindow();
    if (event.type == SDL_MOUSEMOTION) {
        // Drawn again only when the pointer moved to another item.
        const OverlayText before = overlayText(now());
        menu_->hover(overlayRowAt(area, event.motion.x, event.motion.y));
        if (overlayText(now()) != before) overlayChanged_ = true;
    } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
        carryOut(menu_->click(overlayRowAt(area, event.button.x, event.button.y)));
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
            if (machineKey(event.key.keysym, event.key.repeat != 0) || overlayKey(event.key.keysym) ||
                replayKey(event.key.keysym)) {
                // not the game's
            } else if (const std::string key = pcKey(event.key.keysym); !key.empty()) {
                keyPressed(key);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit(0);
            overlayChanged_ = true;
            if (const std::optional<PixelSize> size = window_.handle(event.window, now())) {
                setup_.windowSize = *size;
                tell(SetupChange::WindowSize);
            }
            break;
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
            if (!replayClick(event)) overlayEvent(event);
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
    if (repeat && !repeatsWhenHeld(*key)) return true;
    switch (*key) {
        case MachineKey::Overlay:
            overlayOpen_ ? closeOverlay() : openOverlay();
            break;
        case MachineKey::Fullscreen: toggleFullscreen(); break;
        case MachineKey::Screenshot:
            if (screenshots_) screenshots_->take(screen());
            break;
        case MachineKey::Mute:
        case MachineKey::VolumeDown:
        case MachineKey::VolumeUp: soundKey(*key); break;
    }
    overlayChanged_ = true;
    return true;
}

void SdlPlatform::toggleFullscreen() {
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

void SdlPlatform::showNotice(const std::string& text) { notice_ = text; }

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

void SdlPlatform::fail(const char* what) { failWith(what, SDL_GetError()); }

void SdlPlatform::failWith(const char* what, const char* reason) {
    if (log_) log_(std::string(what) + ": " + reason);
    quit(1);
}

void SdlPlatform::quit(int status) {
    if (listener_ != nullptr) listener_->tick(now(), true);
    release();
    throw ProgramExit{status};
}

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
