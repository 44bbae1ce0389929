#include "web/WebPage.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/PadOverlay.h"
#include "platform/PcKeys.h"
#include "platform/ProgramExit.h"

namespace tarven {

namespace {

// A game that runs ahead without waiting (catching up with a room's stream) still gives
// the browser its turn this often: the picture, the page's answers and the messages come
// in meanwhile, rather than after the whole catch-up.
constexpr double kMostBusySeconds = 0.05;

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
    const BrowserKey key{event->code, event->key, event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0,
                         event->metaKey != 0};
    return WebPage::instance().keyDown(key, event->repeat != 0) ? EM_TRUE : EM_FALSE;
}

// The point in the canvas's own pixels, which the picture is drawn in.
int canvasPixel(long cssPixel) { return static_cast<int>(static_cast<double>(cssPixel) * emscripten_get_device_pixel_ratio()); }

EM_BOOL onClick(int, const EmscriptenMouseEvent* event, void*) {
    WebPage::instance().clicked(canvasPixel(event->targetX), canvasPixel(event->targetY));
    return EM_FALSE;
}

EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* event, void*) {
    WebPage::instance().pointerMoved(canvasPixel(event->targetX), canvasPixel(event->targetY));
    return EM_FALSE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    WebPage::instance().visibilityChanged(event->hidden != 0);
    return EM_FALSE;
}

bool pageIsFullscreen() { return EM_ASM_INT({ return TarvenPage.isFullscreen() ? 1 : 0; }) != 0; }

}  // namespace

WebPage& WebPage::instance() {
    static WebPage page;
    return page;
}

void WebPage::install() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKeyDown);
    emscripten_set_click_callback("#screen", nullptr, EM_FALSE, onClick);
    emscripten_set_mousemove_callback("#screen", nullptr, EM_FALSE, onMouseMove);
    emscripten_set_click_callback("#message", nullptr, EM_FALSE, onClick);
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    EmscriptenVisibilityChangeEvent visibility;
    if (emscripten_get_visibility_status(&visibility) == EMSCRIPTEN_RESULT_SUCCESS && visibility.hidden) {
        visibilityChanged(true);
    }
}

void WebPage::canvasReplaced() { emscripten_set_click_callback("#screen", nullptr, EM_FALSE, onClick); }

double WebPage::pageSeconds() const { return emscripten_get_now() / 1000.0; }

double WebPage::now() const { return clock_.now(pageSeconds()); }

void WebPage::wait(double until) {
    // The page or the menu asked for another game: this one ends here, as at its own end.
    const auto endIfAsked = [this] {
        if (games_.gameAsked() || endAsked_) {
            endAsked_ = false;
            throw ProgramExit{0};
        }
    };
    endIfAsked();
    if (clock_.hidden()) {
        while (clock_.hidden() && !games_.gameAsked()) pageSleep(kUntilWokenMs);
    } else {
        sleep((until - now()) * 1000.0);
    }
    endIfAsked();
}

void WebPage::sleep(double ms) {
    // A wait that is over already gives the browser a turn only once the game was busy long.
    if (ms <= 0.0 && pageSeconds() - turnGivenAt_ < kMostBusySeconds) return;
    pageSleep(std::max(ms, 0.0));
    turnGivenAt_ = pageSeconds();
}

void WebPage::news() { wakePage(); }

void WebPage::setRunsHidden(bool runs) {
    runsHidden_ = runs;
    if (runs) {
        clock_.show(pageSeconds());
    } else if (hidden_) {
        clock_.hide(pageSeconds());
    }
    wakePage();
}

double WebPage::hold() {
    const double start = now();
    // The overlay's changes are drawn as the events come; here the game only sleeps.
    while ((holdsGame() || replayHeld()) && !games_.gameAsked() && !endAsked_) pageSleep(kUntilWokenMs);
    if (holdsGame()) closeOverlay();
    wait(now());  // ends the game here if the menu chose to
    return now() - start;
}

void WebPage::setReplayScrubber(ReplayScrubber* scrubber) {
    overlay_.setScrubber(scrubber);
    showOverlay();
}

bool WebPage::replayKey(const BrowserKey& key) {
    if (offeringNewGame_ || !overlay_.replayKey(replayKeyOf(key), key.code == "Escape")) return false;
    showOverlay();
    wakePage();
    return true;
}

void WebPage::setOverlayMenu(OverlayMenu* menu) {
    overlay_.setMenu(menu);
    showOverlay();
}

bool WebPage::firstVisit() { return EM_ASM_INT({ return TarvenPage.firstVisit() ? 1 : 0; }) != 0; }

void WebPage::showHint(const std::string& text, double seconds) {
    if (overlay_.showHint(text, now() + seconds)) showOverlay();
}

void WebPage::closeOverlay() {
    overlay_.close();
    showOverlay();
}

void WebPage::showOverlay() {
    const bool menu = overlay_.isOpen();
    if (keysShown_ && !menu) {
        // Closed: the game goes on at once.
        keysShown_ = false;
        EM_ASM({ TarvenPage.hideKeys(); });
        wakePage();
    }
    OverlayText text = overlay_.text(machineState(), now());
    // Drawn again only when its marker moves a pixel: not at every frame.
    if (text.timeline) text.timeline->at = std::round(text.timeline->at * kScreenWidth) / kScreenWidth;
    if (!canvas_.setOverlay(text)) return;
    if (menu) {
        keysShown_ = true;
        EM_ASM({ TarvenPage.showKeys(UTF8ToString($0)); }, overlay_.menu()->keysInWords().c_str());
    }
}

MachineState WebPage::machineState() const { return {speaker_.volume(), speaker_.mute(), pageIsFullscreen()}; }

void WebPage::showStatus(const StatusWords& words) {
    std::string title = words.state.empty() ? "Tarven" : "Tarven: " + words.state;
    if (!words.players.empty()) title += " — " + words.players;
    EM_ASM({ document.title = UTF8ToString($0); }, title.c_str());
    overlay_.setNotice(words.notice);
    showOverlay();
}

bool WebPage::carryOut(std::optional<OverlayRequest> request) {
    if (!request) return false;
    switch (*request) {
        case OverlayRequest::None:
        case OverlayRequest::Close: break;
        // The game ends at its next wait.
        case OverlayRequest::Quit:
        case OverlayRequest::EndGame: endAsked_ = true; break;
        // The desktop's steps of ten.
        case OverlayRequest::VolumeDown: speaker_.setVolume(speaker_.volume() - kVolumeStep, false); break;
        case OverlayRequest::VolumeUp: speaker_.setVolume(speaker_.volume() + kVolumeStep, false); break;
        case OverlayRequest::Mute: speaker_.setVolume(speaker_.volume(), !speaker_.mute()); break;
        case OverlayRequest::Fullscreen: EM_ASM({ TarvenPage.toggleFullscreen(); }); break;
    }
    showOverlay();
    return true;
}

void WebPage::present(const Screen& screen) {
    canvas_.keep(screen);
    recent_.keep(screen, std::llround(now() * 100.0));
    const bool hintEnded = overlay_.hintEnded(now());
    if (overlay_.scrubber() != nullptr || hintEnded) showOverlay();  // the timeline, where it moved
    canvas_.show(overlay_.isOpen() && !holdsGame());
}

void WebPage::offerNewGame(const std::string& why) {
    offeringNewGame_ = true;
    newGameAsked_ = false;
    std::string text = why.empty() ? "The game is over" : why;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.back() != '.') text += '.';
    text += " Press a key or click for a new game.";
    EM_ASM({ TarvenPage.showMessage(UTF8ToString($0)); }, text.c_str());
    while (!newGameAsked_ && !games_.gameAsked()) pageSleep(kUntilWokenMs);
    offeringNewGame_ = false;
    EM_ASM({ TarvenPage.hideMessage(); });
}

void WebPage::playOnline() { EM_ASM({ TarvenPage.playOnline(); }); }

void WebPage::gameEnded(const std::string& recording) {
    EM_ASM({ TarvenPage.gameEnded(UTF8ToString($0)); }, recording.c_str());
}

void WebPage::shareable(const std::string& recording) {
    EM_ASM({ TarvenPage.shareable(UTF8ToString($0)); }, recording.c_str());
}

void WebPage::cannotWatch(const std::string& why) {
    EM_ASM({ TarvenPage.cannotWatch(UTF8ToString($0)); }, why.c_str());
}

bool WebPage::keyDown(const BrowserKey& key, bool repeat) {
    if (isFullscreenToggle(key)) {
        if (!repeat) EM_ASM({ TarvenPage.toggleFullscreen(); });
        showOverlay();
        return true;
    }
    // F1 is the browser's help otherwise.
    if (key.code == "F1" && overlay_.menu() != nullptr && !offeringNewGame_) {
        if (!repeat) toggleOverlay();
        return true;
    }
    if (const std::optional<OverlayRequest> request = overlay_.key(overlayKeyOf(key))) {
        // In fullscreen the browser has taken Escape for itself as well.
        if (key.code == "Escape" && pageIsFullscreen()) EM_ASM({ TarvenPage.leaveFullscreen(); });
        carryOut(request);
        return keepFromBrowser(key) || key.code == "Escape" || key.code == "Tab";
    }
    // The answer to the question over the picture: Enter leaves, any other key stays and
    // is the game's as ever.
    if (games_.questionAsked() && !repeat && games_.answer(key.code == "Enter" || key.code == "NumpadEnter")) {
        return true;
    }
    if (!repeat && replayKey(key)) return true;
    const std::string pc = pcKey(key);
    if (pc == std::string(1, kEscapeCharacter) && pageIsFullscreen()) {
        // The browser keeps Escape for leaving fullscreen; the game never sees that press.
        EM_ASM({ TarvenPage.leaveFullscreen(); });
        return true;
    }
    if (!pc.empty()) {
        if (offeringNewGame_) {
            if (!repeat) newGameAsked_ = true;
        } else if (sink_) {
            sink_(pc);
        }
        wakePage();
    }
    return keepFromBrowser(key);
}

void WebPage::pressed(const std::string& pcKey) {
    if (holdsGame() || pcKey.empty()) return;
    if (offeringNewGame_) {
        newGameAsked_ = true;
    } else if (sink_) {
        sink_(pcKey);
    }
    wakePage();
}

void WebPage::toggleOverlay() {
    if (offeringNewGame_) return;
    overlay_.toggle();
    showOverlay();
}

void WebPage::padButton(PadSlot slot, PadButton button, bool down) {
    pads_.button(slot, button, down, pageSeconds());
    padKeys();
}

void WebPage::padStick(PadSlot slot, float x, float y) {
    pads_.stick(slot, x, y, pageSeconds());
    padKeys();
}

void WebPage::padTick() {
    pads_.tick(pageSeconds());
    padKeys();
}

void WebPage::padKeys() {
    for (const std::string& key : pads_.take()) {
        // No overlay between games.
        if (isPadStart(key) && offeringNewGame_) continue;
        if (!carryOut(overlay_.padKey(key))) pressed(key);
    }
}

void WebPage::showControls(const std::string& text) {
    EM_ASM({ TarvenPage.showControls(UTF8ToString($0)); }, text.c_str());
}

void WebPage::clicked(int x, int y) {
    if (offeringNewGame_ && !overlay_.isOpen()) {
        newGameAsked_ = true;
        wakePage();
        return;
    }
    // A point of a replay's timeline: the replay goes there at once.
    const bool onTimeline = !overlay_.isOpen();
    if (carryOut(overlay_.click(canvas_.area(), x, y)) && onTimeline) wakePage();
}

void WebPage::pointerMoved(int x, int y) {
    if (!overlay_.isOpen()) return;
    overlay_.pointerMoved(canvas_.area(), x, y, machineState());
    showOverlay();
}

void WebPage::visibilityChanged(bool hidden) {
    hidden_ = hidden;
    if (hidden) {
        if (!runsHidden_) clock_.hide(pageSeconds());
    } else {
        clock_.show(pageSeconds());
        wakePage();
    }
}

}  // namespace tarven
