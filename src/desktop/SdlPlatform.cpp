#include "desktop/SdlPlatform.h"

#include <SDL.h>

#include <cstdio>

#include "platform/SteadyClock.h"
#include "platform/ToneStream.h"
#include "desktop/MachineKeys.h"
#include "desktop/SdlKeys.h"
#include "desktop/StopSignals.h"
#include "desktop/VideoStart.h"

namespace tarven {

SdlPlatform::SdlPlatform(DesktopSetup setup, SetupListener* listener)
    : pump_([this](const SDL_Event& event) { handle(event); }, [this](const std::string& key) { keyPressed(key); }),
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
}

void SdlPlatform::present(const Screen& screen) {
    afterFrame();
    if (window_.present(screen, now())) pump_.framePresented();
}

void SdlPlatform::startTone(float frequencyHz, double start, double end) {
    if (audioOpen_) audio_.scheduleTone(frequencyHz, start, end);
}

void SdlPlatform::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quit(0);
        case SDL_KEYDOWN:
            if (machineKey(event.key.keysym, event.key.repeat != 0)) {
                // not the game's
            } else if (const std::string key = pcKey(event.key.keysym); !key.empty()) {
                keyPressed(key);
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit(0);
            if (const std::optional<PixelSize> size = window_.handle(event.window, now())) {
                setup_.windowSize = *size;
                tell(SetupChange::WindowSize);
            }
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
        case MachineKey::Fullscreen:
            if (const std::optional<bool> fullscreen = window_.toggleFullscreen(now())) {
                setup_.fullscreen = *fullscreen;
                tell(SetupChange::Fullscreen);
            }
            break;
        case MachineKey::Screenshot:
            if (screenshots_) screenshots_->take(screen());
            break;
        case MachineKey::Mute:
        case MachineKey::VolumeDown:
        case MachineKey::VolumeUp: {
            const SoundKeyEffect effect = pressSoundKey(*key, setup_);
            for (SetupChange change : effect.changes) tell(change);
            applyLevel();
            notice(effect.notice);
            break;
        }
    }
    return true;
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

void SdlPlatform::afterFrame() {
    const double t = now();
    window_.setTitle(titles_.title(t));
    if (const std::optional<ScreenshotResult> shot = screenshots_ ? screenshots_->poll() : std::nullopt) {
        if (shot->ok()) {
            notice("screenshot " + shot->path.string());
        } else {
            std::fprintf(stderr, "tarven: %s\n", shot->error.c_str());
        }
    }
    if (listener_ != nullptr) listener_->tick(t, false);
}

void SdlPlatform::endProgram() { quit(0); }

void SdlPlatform::fail(const char* what) { failWith(what, SDL_GetError()); }

void SdlPlatform::failWith(const char* what, const char* reason) {
    std::fprintf(stderr, "tarven: %s: %s\n", what, reason);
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
