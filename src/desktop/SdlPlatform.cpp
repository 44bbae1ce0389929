#include "desktop/SdlPlatform.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PresentLayout.h"
#include "platform/SteadyClock.h"
#include "platform/ToneStream.h"
#include "desktop/SdlKeys.h"
#include "desktop/SurfacePresenter.h"
#include "desktop/TexturePresenter.h"

namespace tarven {

namespace {

// While a window edge is being dragged the sizes change every few milliseconds; the
// upscale texture is made anew only once they have stopped for this long.
constexpr double kResizeSettleSeconds = 0.25;
// One wait never blocks longer than this, so a signal is noticed at once whatever the
// caller asked for.
constexpr double kLongestWaitSeconds = 0.05;
// Input that arrived less than this before a look is taken up by the next one.
constexpr double kFreshLookSeconds = 0.001;
constexpr double kNoticeSeconds = 2.0;
constexpr int kVolumeStep = 10;
constexpr char kTitle[] = "Tarven";

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) { stopRequested = 1; }

// The window icon: a Large unit as the game draws it, brown around yellow on black,
// its pixels as tall as the 4:3 screen showed them.
SDL_Surface* makeIcon() {
    constexpr int kSize = 64, kGlyph = 9, kPixelWidth = 6, kPixelHeight = 7;
    Screen glyph;
    glyph.reset();
    glyph.setColor(6);
    glyph.box(0, 0, kGlyph - 1, kGlyph - 1);
    glyph.setColor(14);
    glyph.fill(1, 1, kGlyph - 2, kGlyph - 2);
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
    glyph.toArgb(argb.data());

    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return nullptr;
    const int left = (kSize - kGlyph * kPixelWidth) / 2, top = (kSize - kGlyph * kPixelHeight) / 2;
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(icon->pixels) + y * icon->pitch);
        for (int x = 0; x < kSize; ++x) {
            const int gx = (x - left) / kPixelWidth, gy = (y - top) / kPixelHeight;
            const bool inside = x >= left && y >= top && gx < kGlyph && gy < kGlyph;
            row[x] = inside ? argb[static_cast<std::size_t>(gy) * kScreenWidth + gx] : 0xFF000000u;
        }
    }
    return icon;
}

// Whether a renderer draws with the CPU after all: SDL's software renderer, or OpenGL on
// a software rasterizer such as llvmpipe (what a virtual X server offers).
bool rasterizesInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's context is current right after it was made.
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    if (name == nullptr) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* software : {"llvmpipe", "softpipe", "Software", "swrast", "GDI Generic"}) {
        if (std::strstr(text, software) != nullptr) return true;
    }
    return false;
}

// Whether the machine has a graphics device a GPU renderer could use. Without one, OpenGL
// could only rasterize in software, and merely trying it takes a tenth of a second (the
// driver is loaded and its threads started) before it is found wanting.
bool mayHaveGpu() {
#if defined(__linux__)
    std::error_code error;
    for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/dxg"}) {
        if (std::filesystem::exists(device, error)) return true;
    }
    return false;
#else
    return true;
#endif
}

// Starts SDL's video on a real display. SDL would fall back to drawing off screen when
// there is none; the game instead says so and stops, unless that was asked for by name.
bool startVideo(std::string& reasons) {
    if (SDL_getenv("SDL_VIDEODRIVER") != nullptr) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        reasons = SDL_GetError();
        return false;
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        std::string reason;
        // Without a runtime directory libwayland cannot connect, and would say so on
        // stderr itself.
        const char* waylandDisplay = SDL_getenv("WAYLAND_DISPLAY");
        if (driver == "wayland" && SDL_getenv("XDG_RUNTIME_DIR") == nullptr &&
            (waylandDisplay == nullptr || waylandDisplay[0] != '/')) {
            reason = "XDG_RUNTIME_DIR is not set";
        } else {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
            const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
            SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
            if (started) return true;
            reason = SDL_GetError();
            if (driver == "x11" && SDL_getenv("DISPLAY") == nullptr) reason += ", DISPLAY is not set";
        }
        reasons += (reasons.empty() ? "" : "; ") + driver + ": " + reason;
    }
    if (reasons.empty()) reasons = "SDL has no video driver for a display";
    return false;
}

}  // namespace

SdlPlatform::SdlPlatform(DesktopSetup setup, SetupListener* listener) : setup_(setup), listener_(listener) {
    // SDL's own handlers would only queue a quit event; these end the program from
    // whichever wait the game is in.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
}

SdlPlatform::~SdlPlatform() { release(); }

void SdlPlatform::openDisplay() {
    if (window_ != nullptr) return;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Tarven");
    // The window surface, when used, is X11's shared memory image as it is; SDL would
    // otherwise open a test OpenGL context to decide.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::string reasons;
    if (!startVideo(reasons)) failWith("cannot open a window, no display answered", reasons.c_str());
    videoStarted_ = true;

    PixelSize usable{640, 480};
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) usable = {bounds.w, bounds.h};
    PixelSize size = setup_.windowSize.value_or(initialWindowSize(usable));
    size = {std::max(size.width, kShownWidth), std::max(size.height, kShownHeight)};
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (setup_.fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
    window_ = SDL_CreateWindow(standingTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width, size.height, flags);
    windowedSize_ = size;
    if (window_ == nullptr) fail("cannot open the window (SDL_CreateWindow)");
    SDL_SetWindowMinimumSize(window_, kShownWidth, kShownHeight);
    if (SDL_Surface* icon = makeIcon()) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    // Keys are read from their symbols; with text input on, an input method could hold
    // them back.
    SDL_StopTextInput();

    if (setup_.fullscreen) SDL_ShowCursor(SDL_DISABLE);

    chooseRenderer();
    readRefreshRate();
    connection_.attach(window_);

    // No audio device is no error: the game then plays silent, at the same pace.
    applyLevel();
    audioOpen_ = audio_.open();
    // Nor are missing gamepads: the keyboard plays.
    pads_.setSwapped(setup_.swapPads);
    pads_.open();
}

void SdlPlatform::chooseRenderer() {
    if (mayHaveGpu()) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    }
    if (renderer_ != nullptr && rasterizesInSoftware(renderer_)) {
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (renderer_ != nullptr) {
        textures_ = std::make_unique<TexturePresenter>(renderer_);
        if (!textures_->createTextures()) fail("cannot make the picture texture (SDL_CreateTexture)");
        // The window shows black, not whatever was under it, until the first frame.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderPresent(renderer_);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) fail("cannot draw in the window (SDL_GetWindowSurface)");
    surface_ = std::make_unique<SurfacePresenter>();
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_);
}

void SdlPlatform::readRefreshRate() {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    const bool known = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
                       mode.refresh_rate <= 500;
    frameInterval_ = 1.0 / (known ? mode.refresh_rate : kDefaultFrameRate);
}

double SdlPlatform::now() { return steadySeconds(); }

void SdlPlatform::waitForInput(double until) {
    if (stopRequested) quit(0);
    if (!videoStarted_) return;
    // Taking in the window system's events costs a dozen system calls, and this runs
    // twice in every pass: not again when the last look was just now.
    const double start = now();
    if (start - lastLook_ >= kFreshLookSeconds) {
        SDL_PumpEvents();
        lastLook_ = start;
    }
    const std::uint64_t before = handledEvents_;
    takeQueuedEvents();
    pads_.tick(start, padKeys_);
    if (!padKeys_.empty()) ++handledEvents_;
    takePadKeys();
    // A held pad direction repeats at its own times.
    const double left = std::min(std::min(until, pads_.nextDue()) - start, kLongestWaitSeconds);
    if (handledEvents_ == before && left > 0.0) {
        // Whole milliseconds, rounded up: waking early would only mean waiting again.
        const int ms = std::max(1, static_cast<int>(std::ceil(left * 1000.0)));
        if (connection_.usable()) {
            // Everything already read from the connection was taken in above, so only
            // the connection itself can bring news.
            if (connection_.wait(ms)) {
                SDL_PumpEvents();
                takeQueuedEvents();
            }
        } else {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, ms)) handle(event);
            takeQueuedEvents();
        }
        lastLook_ = now();
    }
    if (stopRequested) quit(0);
}

void SdlPlatform::takeQueuedEvents() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
}

void SdlPlatform::present(const Screen& screen) {
    afterFrame();
    if (hidden_) return;
    if (textures_ != nullptr) {
        textures_->upload(screen);
        textures_->draw(now() >= resizeSettlesAt_);
        SDL_RenderPresent(renderer_);
    } else if (surface_ != nullptr) {
        // Asked anew each time: SDL makes a new surface after a resize.
        const std::vector<SDL_Rect>& changed = surface_->draw(screen, SDL_GetWindowSurface(window_));
        if (!changed.empty()) SDL_UpdateWindowSurfaceRects(window_, changed.data(), static_cast<int>(changed.size()));
    }
    // Showing the frame talked to the window system, whose answers may have brought
    // events along: then the next wait takes them in first.
    if (!connection_.usable() || connection_.holdsEvents()) lastLook_ = -1.0;
}

void SdlPlatform::startTone(float frequencyHz, double start, double end) {
    if (audioOpen_) audio_.scheduleTone(frequencyHz, start, end);
}

void SdlPlatform::takePadKeys() {
    for (const std::string& key : padKeys_) keyPressed(key);
    padKeys_.clear();
}

void SdlPlatform::handle(const SDL_Event& event) {
    ++handledEvents_;
    if (pads_.handle(event, now(), padKeys_)) {
        takePadKeys();
        return;
    }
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
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit(0);
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: hidden_ = false; break;
                case SDL_WINDOWEVENT_EXPOSED:
                    hidden_ = false;
                    if (surface_ != nullptr) surface_->invalidate();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    resizeSettlesAt_ = now() + kResizeSettleSeconds;
                    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
                        PixelSize size;
                        SDL_GetWindowSize(window_, &size.width, &size.height);
                        // Only what the player does: not the window's first size, nor
                        // its return from fullscreen.
                        if (size != windowedSize_) {
                            windowedSize_ = size;
                            setup_.windowSize = size;
                            tell(SetupChange::WindowSize);
                        }
                    }
                    break;
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: readRefreshRate(); break;
                default: break;
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The textures went with the device.
            if (textures_ != nullptr && !textures_->createTextures()) {
                fail("cannot make the picture texture again (SDL_CreateTexture)");
            }
            break;
        default:
            break;
    }
}

void SdlPlatform::toggleFullscreen() {
    const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    if (SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
        SDL_ShowCursor(fullscreen ? SDL_ENABLE : SDL_DISABLE);
        setup_.fullscreen = !fullscreen;
        tell(SetupChange::Fullscreen);
    }
    resizeSettlesAt_ = now() + kResizeSettleSeconds;
}

bool SdlPlatform::machineKey(const SDL_Keysym& key, bool repeat) {
    if (isFullscreenToggle(key)) {
        if (!repeat) toggleFullscreen();
        return true;
    }
    switch (key.scancode) {
        case SDL_SCANCODE_F8:
            if (!repeat) toggleMute();
            return true;
        case SDL_SCANCODE_F9: changeVolume(-kVolumeStep); return true;
        case SDL_SCANCODE_F10: changeVolume(kVolumeStep); return true;
        case SDL_SCANCODE_F12:
        case SDL_SCANCODE_PRINTSCREEN:
            if (!repeat && screenshots_) screenshots_->take(screen());
            return true;
        default: return false;
    }
}

void SdlPlatform::changeVolume(int step) {
    const int volume = std::clamp(setup_.volume + step, 0, 100);
    // A volume key speaks again after a mute.
    if (setup_.mute) {
        setup_.mute = false;
        tell(SetupChange::Mute);
    }
    if (volume != setup_.volume) {
        setup_.volume = volume;
        tell(SetupChange::Volume);
    }
    applyLevel();
    notice("volume " + std::to_string(setup_.volume) + " %");
}

void SdlPlatform::toggleMute() {
    setup_.mute = !setup_.mute;
    tell(SetupChange::Mute);
    applyLevel();
    notice(setup_.mute ? "sound off" : "volume " + std::to_string(setup_.volume) + " %");
}

void SdlPlatform::applyLevel() { audio_.setLevel(speakerLevel(setup_.volume, setup_.mute)); }

void SdlPlatform::tell(SetupChange what) {
    if (listener_ != nullptr) listener_->changed(what, setup_, now());
}

void SdlPlatform::notice(const std::string& text) {
    if (window_ == nullptr) return;
    SDL_SetWindowTitle(window_, (std::string(kTitle) + ": " + text).c_str());
    noticeEnds_ = now() + kNoticeSeconds;
}

void SdlPlatform::showStatus(const std::string& text) {
    status_ = text;
    if (window_ != nullptr && noticeEnds_ == 0.0) SDL_SetWindowTitle(window_, standingTitle().c_str());
}

std::string SdlPlatform::standingTitle() const {
    return status_.empty() ? std::string(kTitle) : std::string(kTitle) + ": " + status_;
}

void SdlPlatform::afterFrame() {
    const double t = now();
    if (noticeEnds_ > 0.0 && t >= noticeEnds_) {
        SDL_SetWindowTitle(window_, standingTitle().c_str());
        noticeEnds_ = 0.0;
    }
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
    textures_.reset();
    surface_.reset();
    screenshots_.reset();
    pads_.close();
    if (audioOpen_) audio_.close();
    audioOpen_ = false;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_Quit();
    videoStarted_ = false;
}

}  // namespace tarven
