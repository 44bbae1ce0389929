#include "web/WebPage.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/PadOverlay.h"
#include "platform/PcKeys.h"
#include "platform/ProgramExit.h"

namespace tarven {

namespace {

// The page's sleep: a timer, ended early by the page's wake (a key, a click, the page
// coming back in front). The wake only resolves the promise: the game goes on after the
// event handler that woke it has returned.
EM_ASYNC_JS(void, tarven_page_sleep, (double ms), {
    await new Promise(function(resolve) {
        var timer = 0;
        var done = function() {
            clearTimeout(timer);
            if (Module.tarvenWake === done) Module.tarvenWake = null;
            resolve();
        };
        timer = setTimeout(done, ms);
        Module.tarvenWake = done;
    });
});

// Long enough to mean "until woken": the wake always comes first.
constexpr double kUntilWokenMs = 60000.0;
// A game that runs ahead without waiting (catching up with a room's stream) still gives
// the browser its turn this often: the picture, the page's answers and the messages come
// in meanwhile, rather than after the whole catch-up.
constexpr double kMostBusySeconds = 0.05;
// More rectangles than this waiting for the canvas are put as the whole picture.
constexpr std::size_t kMostChanges = 800;
// Beyond one buffer, the callbacks of an audio node on the page's own thread come late
// by as much as a busy frame; the margin covers that.
constexpr double kSpeakerExtraMarginSeconds = 0.025;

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
        if (gameAsked_ || endAsked_) {
            endAsked_ = false;
            throw ProgramExit{0};
        }
    };
    endIfAsked();
    if (clock_.hidden()) {
        while (clock_.hidden() && !gameAsked_) tarven_page_sleep(kUntilWokenMs);
    } else {
        sleep((until - now()) * 1000.0);
    }
    endIfAsked();
}

void WebPage::sleep(double ms) {
    // A wait that is over already gives the browser a turn only once the game was busy long.
    if (ms <= 0.0 && pageSeconds() - turnGivenAt_ < kMostBusySeconds) return;
    tarven_page_sleep(std::max(ms, 0.0));
    turnGivenAt_ = pageSeconds();
}

void WebPage::news() { wake(); }

void WebPage::setRunsHidden(bool runs) {
    runsHidden_ = runs;
    if (runs) {
        clock_.show(pageSeconds());
    } else if (hidden_) {
        clock_.hide(pageSeconds());
    }
    wake();
}

double WebPage::hold() {
    const double start = now();
    // The overlay's changes are drawn as the events come; here the game only sleeps.
    while ((holdsGame() || replayHeld()) && !gameAsked_ && !endAsked_) tarven_page_sleep(kUntilWokenMs);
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
    wake();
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
        wake();
    }
    OverlayText text = overlay_.text({volume_, mute_, pageIsFullscreen()}, now());
    // Drawn again only when its marker moves a pixel: not at every frame.
    if (text.timeline) text.timeline->at = std::round(text.timeline->at * kScreenWidth) / kScreenWidth;
    if (text == overlayText_) return;
    overlayText_ = text;
    overlayChanged_ = true;
    if (!overlayText_.empty()) drawOverlay(overlayText_, overlayPixels_);
    draw();
    if (menu) {
        keysShown_ = true;
        EM_ASM({ TarvenPage.showKeys(UTF8ToString($0)); }, overlay_.menu()->keysInWords().c_str());
    }
}

void WebPage::showStatus(const StatusWords& words) {
    std::string title = words.state.empty() ? "Tarven" : "Tarven: " + words.state;
    if (!words.players.empty()) title += " — " + words.players;
    EM_ASM({ document.title = UTF8ToString($0); }, title.c_str());
    overlay_.setNotice(words.notice);
    showOverlay();
}

void WebPage::setVolume(int volume, bool mute) {
    volume_ = std::clamp(volume, kLeastVolume, kMostVolume);
    mute_ = mute;
    if (speaker_) speaker_->setLevel(speakerLevel(volume_, mute_));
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
        case OverlayRequest::VolumeDown: setVolume(volume_ - 10, false); break;
        case OverlayRequest::VolumeUp: setVolume(volume_ + 10, false); break;
        case OverlayRequest::Mute: setVolume(volume_, !mute_); break;
        case OverlayRequest::Fullscreen: EM_ASM({ TarvenPage.toggleFullscreen(); }); break;
    }
    showOverlay();
    return true;
}

void WebPage::wake() {
    EM_ASM({
        if (Module.tarvenWake) Module.tarvenWake();
    });
}

void WebPage::present(const Screen& screen) {
    shown_ = screen;  // kept to draw again on a canvas of a new size
    recent_.keep(screen, std::llround(now() * 100.0));
    const bool hintEnded = overlay_.hintEnded(now());
    if (overlay_.scrubber() != nullptr || hintEnded) showOverlay();  // the timeline, where it moved
    if (!onCard_) {
        draw();
        return;
    }
    if (card_.show(screen)) EM_ASM({ TarvenPage.pictureChanged(); });
    // A panel over a game going on dims the picture as it changes.
    if (overlay_.isOpen() && !holdsGame() && overlayText_.panel) {
        overlayChanged_ = true;
        drawOverCard();
    }
}

void WebPage::presentOnCard(bool onCard) {
    onCard_ = onCard;
    card_.invalidate();
    if (onCard_) {
        if (shown_) card_.show(*shown_);
        // The card scales: the CPU's copy of the picture is not needed.
        std::vector<std::uint32_t>().swap(canvasPixels_);
    }
    area_ = {};
    EM_ASM({ TarvenPage.pictureChanged(); });
}

void WebPage::draw() {
    if (onCard_) return drawOverCard();
    if (!shown_ || canvasPixels_.empty()) return;
    // The scaler keeps the canvas's pixels as it drew them: under a panel, which blends with
    // them, and where an overlay changed, everything is drawn again. A notice's rows cover
    // theirs whole, and go over again wherever the scaler drew anew.
    if ((!overlayText_.empty() && overlayText_.panel) || overlayChanged_) scaler_.invalidate();
    overlayChanged_ = false;
    const std::vector<PixelRect>& drawn = scaler_.render(*shown_, canvasPixels_.data(), area_.width);
    if (!overlayText_.empty()) {
        blendOverlay(overlayPixels_, canvasPixels_.data(), area_.width, {area_.width, area_.height}, true);
    }
    if (drawn.empty()) return;  // the same picture again
    // Until the canvas takes them, the rectangles of several draws add up; past a few
    // hundred the whole picture is put instead.
    if (static_cast<std::size_t>(changes_[0]) + drawn.size() > kMostChanges) {
        changes_ = {1, 0, 0, area_.width, area_.height};
    } else {
        for (const PixelRect& r : drawn) changes_.insert(changes_.end(), {r.x, r.y, r.width, r.height});
        changes_[0] += static_cast<int>(drawn.size());
    }
    EM_ASM({ TarvenPage.pictureChanged(); });
}

void WebPage::drawOverCard() {
    if (overlayText_.empty() || !shown_ || area_.width <= 0 || area_.height <= 0) {
        if (!overlayChanged_) return;
        overlayChanged_ = false;
        std::vector<std::uint32_t>().swap(canvasPixels_);
        EM_ASM({ TarvenPage.overlayPicture(0, 0, 0, 0, 0); });
        return;
    }
    // A notice stands as it was drawn, the card's picture going on under it.
    if (!overlayText_.panel && !overlayChanged_) return;
    overlayChanged_ = false;
    const std::size_t size = static_cast<std::size_t>(area_.width) * static_cast<std::size_t>(area_.height);
    if (canvasPixels_.size() != size) {
        scaler_.resize({area_.width, area_.height});
        canvasPixels_.assign(size, 0xFF000000u);
    }
    if (overlayText_.panel) {
        scaler_.invalidate();
        scaler_.render(*shown_, canvasPixels_.data(), area_.width);
    } else {
        std::fill(canvasPixels_.begin(), canvasPixels_.end(), 0u);  // clear: the card's picture shows
    }
    blendOverlay(overlayPixels_, canvasPixels_.data(), area_.width, {area_.width, area_.height}, true);
    const auto address = static_cast<int>(reinterpret_cast<std::uintptr_t>(canvasPixels_.data()));
    EM_ASM({ TarvenPage.overlayPicture($0, $1, $2, $3, $4); }, area_.x, area_.y, area_.width, area_.height, address);
}

WebPage::CanvasPicture WebPage::fitCanvas(int width, int height) {
    const PixelRect area = pictureArea({width, height});
    const PixelSize big = upscaleSize({area.width, area.height}, {});
    const int factorX = big.width / kScreenWidth, factorY = big.height / kScreenHeight;
    if (onCard_) {
        area_ = area;
        card_.invalidate();
        overlayChanged_ = true;
        drawOverCard();  // the overlay, at the canvas's new size
        return {area_.x, area_.y, area_.width, area_.height, nullptr, factorX, factorY};
    }
    if (area.width != area_.width || area.height != area_.height || canvasPixels_.empty()) {
        scaler_.resize({area.width, area.height});
        canvasPixels_.assign(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height), 0xFF000000u);
    }
    area_ = area;
    // A canvas of a new size starts blank: all of the picture goes on it again.
    scaler_.invalidate();
    changes_ = {0};
    draw();
    return {area_.x, area_.y, area_.width, area_.height, canvasPixels_.data(), factorX, factorY};
}

const std::vector<int>& WebPage::takeChanges() {
    taken_.swap(changes_);
    changes_ = {0};
    return taken_;
}

void WebPage::schedule(const ToneEvent& tone) {
    if (speaker_) speaker_->schedule(tone);
}

void WebPage::offerNewGame(const std::string& why) {
    offeringNewGame_ = true;
    newGameAsked_ = false;
    std::string text = why.empty() ? "The game is over" : why;
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    if (text.back() != '.') text += '.';
    text += " Press a key or click for a new game.";
    EM_ASM({ TarvenPage.showMessage(UTF8ToString($0)); }, text.c_str());
    while (!newGameAsked_ && !gameAsked_) tarven_page_sleep(kUntilWokenMs);
    offeringNewGame_ = false;
    EM_ASM({ TarvenPage.hideMessage(); });
}

WebPage::NextGame WebPage::takeNextGame() {
    gameAsked_ = false;
    NextGame next{players_, std::move(recording_), std::move(online_)};
    recording_.reset();
    online_.reset();
    return next;
}

const std::string& WebPage::leaveQuestion() {
    static const std::string words = "Leave the game for a new one? Enter: leave, any other key: stay";
    return words;
}

void WebPage::askBeforeLeaving(Question show) {
    if (leaving_ && leaveQuestion_) leaveQuestion_({});
    leaving_ = nullptr;
    leaveQuestion_ = std::move(show);
}

void WebPage::whenLeft(std::function<void()> then) {
    if (!leaveQuestion_) return then();
    leaving_ = std::move(then);
    leaveQuestion_(leaveQuestion());
}

void WebPage::askForGame(ComputerChoice players) {
    whenLeft([this, players] {
        players_ = players;
        recording_.reset();
        online_.reset();
        gameAsked_ = true;
        wake();
    });
}

void WebPage::askToWatch(std::string recording) {
    whenLeft([this, recording = std::move(recording)] {
        recording_ = recording;
        online_.reset();
        gameAsked_ = true;
        wake();
    });
}

void WebPage::askForOnline(OnlineGame game) {
    whenLeft([this, game = std::move(game)] {
        recording_.reset();
        online_ = game;
        gameAsked_ = true;
        wake();
    });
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
    if (leaving_ && !repeat) {
        // The answer to the question over the picture: Enter leaves, any other key stays
        // and is the game's as ever.
        const std::function<void()> leave = std::exchange(leaving_, nullptr);
        leaveQuestion_({});
        if (key.code == "Enter" || key.code == "NumpadEnter") {
            leave();
            return true;
        }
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
        wake();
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
    wake();
}

void WebPage::toggleOverlay() {
    if (offeringNewGame_) return;
    overlay_.toggle();
    showOverlay();
}

void WebPage::padButton(PadSlot slot, PadButton button, bool down) {
    pads_[slot == PadSlot::First ? 0 : 1].button(button, down, pageSeconds(), padKeys_);
    padKeys();
}

void WebPage::padStick(PadSlot slot, float x, float y) {
    pads_[slot == PadSlot::First ? 0 : 1].stick(x, y, pageSeconds(), padKeys_);
    padKeys();
}

void WebPage::padTick() {
    for (PadInput& pad : pads_) pad.tick(pageSeconds(), padKeys_);
    padKeys();
}

void WebPage::padKeys() {
    for (const std::string& key : padKeys_) {
        // No overlay between games.
        if (isPadStart(key) && offeringNewGame_) continue;
        if (!carryOut(overlay_.padKey(key))) pressed(key);
    }
    padKeys_.clear();
}

void WebPage::showControls(const std::string& text) {
    EM_ASM({ TarvenPage.showControls(UTF8ToString($0)); }, text.c_str());
}

void WebPage::clicked(int x, int y) {
    if (offeringNewGame_ && !overlay_.isOpen()) {
        newGameAsked_ = true;
        wake();
        return;
    }
    // A point of a replay's timeline: the replay goes there at once.
    const bool onTimeline = !overlay_.isOpen();
    if (carryOut(overlay_.click(area_, x, y)) && onTimeline) wake();
}

void WebPage::pointerMoved(int x, int y) {
    if (!overlay_.isOpen()) return;
    overlay_.pointerMoved(area_, x, y, {volume_, mute_, pageIsFullscreen()});
    showOverlay();
}

void WebPage::visibilityChanged(bool hidden) {
    hidden_ = hidden;
    if (hidden) {
        if (!runsHidden_) clock_.hide(pageSeconds());
    } else {
        clock_.show(pageSeconds());
        wake();
    }
}

float* WebPage::startSpeaker(double sampleRate, int bufferFrames) {
    if (sampleRate <= 0.0 || bufferFrames <= 0) return nullptr;
    speaker_.emplace(sampleRate, bufferFrames / sampleRate + kSpeakerExtraMarginSeconds);
    speaker_->setLevel(speakerLevel(volume_, mute_));
    samples_.assign(static_cast<std::size_t>(bufferFrames), 0.0f);
    return samples_.data();
}

float* WebPage::renderSpeaker(int frames) {
    if (!speaker_ || frames <= 0) return nullptr;
    if (samples_.size() < static_cast<std::size_t>(frames)) samples_.resize(static_cast<std::size_t>(frames));
    speaker_->render(samples_.data(), static_cast<std::size_t>(frames), now());
    return samples_.data();
}

}  // namespace tarven

// Called by the page's script.
extern "C" {

EMSCRIPTEN_KEEPALIVE float* tarven_speaker_start(double sampleRate, int bufferFrames) {
    return tarven::WebPage::instance().startSpeaker(sampleRate, bufferFrames);
}

EMSCRIPTEN_KEEPALIVE float* tarven_speaker_render(int frames) {
    return tarven::WebPage::instance().renderSpeaker(frames);
}

namespace {
int addressOf(const void* data) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(data)); }
}  // namespace

// The canvas is that many device pixels now: x, y, width and height of the picture's 4:3
// area on it, where the area's pixels are (none on the graphics card), and the factors of
// the sharp blow-up across and down.
EMSCRIPTEN_KEEPALIVE const int* tarven_fit_canvas(int width, int height) {
    static std::array<int, 7> result;
    const tarven::WebPage::CanvasPicture picture = tarven::WebPage::instance().fitCanvas(width, height);
    result = {picture.x, picture.y, picture.width, picture.height, addressOf(picture.pixels), picture.factorX,
              picture.factorY};
    return result.data();
}

// 1: the page's graphics card takes the picture from now on, all of it first; 0: the
// picture is scaled here for a 2D canvas, on the canvas the page has just put in place.
EMSCRIPTEN_KEEPALIVE void tarven_present_on_card(int onCard) {
    tarven::WebPage& page = tarven::WebPage::instance();
    if (!onCard) page.canvasReplaced();
    page.presentOnCard(onCard != 0);
}

// What the graphics card lacks: 1 if the palette is to go, where the 320 x 200 indices and
// the 768 bytes of the palette are, a count of rectangles of indices to send and x, y,
// width and height of each, then the same for the rectangles of the screen to draw again.
EMSCRIPTEN_KEEPALIVE const int* tarven_take_card_changes() {
    static std::vector<int> result;
    tarven::WebPage& page = tarven::WebPage::instance();
    const tarven::CardScreen::Changes changes = page.takeCardChanges();
    result = {changes.palette ? 1 : 0, addressOf(page.card().indices().data()), addressOf(page.card().palette().data())};
    for (const std::vector<tarven::PixelRect>* rects : {&changes.pixels, &changes.redraw}) {
        result.push_back(static_cast<int>(rects->size()));
        for (const tarven::PixelRect& r : *rects) result.insert(result.end(), {r.x, r.y, r.width, r.height});
    }
    return result.data();
}

// What was drawn since the last call: a count, then x, y, width and height of each.
EMSCRIPTEN_KEEPALIVE const int* tarven_take_changes() { return tarven::WebPage::instance().takeChanges().data(); }

// A new game now, the computer playing the sides `players` names at the strength `strength`
// names, in the names of computer/ComputerChoice.h. Players of no such name ask for
// nothing; a strength of no such name is the usual one, since an address may name any.
EMSCRIPTEN_KEEPALIVE void tarven_new_game(const char* players, const char* strength) {
    const std::optional<tarven::ComputerSides> sides = tarven::computerSidesNamed(players ? players : "");
    if (!sides) return;
    const tarven::Strength usual = tarven::ComputerChoice{}.strength;
    tarven::WebPage::instance().askForGame({*sides, tarven::strengthNamed(strength ? strength : "").value_or(usual)});
}

// A key from a touch screen's button or a pad, as pollKey gives it: `code` is its one
// character, or with `pad` a pad's key ("\0" and the code).
EMSCRIPTEN_KEEPALIVE void tarven_press(int code, int pad) {
    if (code <= 0 || code > 0xFF) return;
    const std::string key = pad ? std::string{'\0', static_cast<char>(code)} : std::string(1, static_cast<char>(code));
    tarven::WebPage::instance().pressed(key);
}

// A gamepad's button (PadButton's order) going down (1) or up (0), for the first slot (0)
// or the second; its left stick; the repeats of what is held.
EMSCRIPTEN_KEEPALIVE void tarven_pad_button(int slot, int button, int down) {
    if (button < 0 || button > static_cast<int>(tarven::PadButton::Back)) return;
    tarven::WebPage::instance().padButton(slot == 0 ? tarven::PadSlot::First : tarven::PadSlot::Second,
                                          static_cast<tarven::PadButton>(button), down != 0);
}
EMSCRIPTEN_KEEPALIVE void tarven_pad_stick(int slot, float x, float y) {
    tarven::WebPage::instance().padStick(slot == 0 ? tarven::PadSlot::First : tarven::PadSlot::Second, x, y);
}
EMSCRIPTEN_KEEPALIVE void tarven_pad_tick() { tarven::WebPage::instance().padTick(); }

// F1 from the page's button.
EMSCRIPTEN_KEEPALIVE void tarven_toggle_overlay() { tarven::WebPage::instance().toggleOverlay(); }

// Where the page puts a recording of `size` bytes to watch, then tarven_watch.
namespace {
std::string recordingToWatch;
}
EMSCRIPTEN_KEEPALIVE char* tarven_recording_buffer(int size) {
    recordingToWatch.assign(static_cast<std::size_t>(std::max(size, 0)), '\0');
    return recordingToWatch.data();
}
EMSCRIPTEN_KEEPALIVE void tarven_watch() { tarven::WebPage::instance().askToWatch(std::move(recordingToWatch)); }

// A game in a relay's room, the page's seat in it named "maker", "guest" or "watcher":
// with no code a room to make, with a token a seat kept for the tab, taken back. The relay
// is at `server` ("ws://host:port"). Roles of no such name ask for nothing.
EMSCRIPTEN_KEEPALIVE void tarven_play_online(const char* role, const char* server, const char* code, const char* token) {
    const std::string_view name = role ? role : "";
    tarven::WebPage::OnlineGame game;
    if (name == "maker") {
        game.role = tarven::online::Role::Maker;
    } else if (name == "guest") {
        game.role = tarven::online::Role::Guest;
    } else if (name == "watcher") {
        game.role = tarven::online::Role::Watcher;
    } else {
        return;
    }
    game.server = server ? server : "";
    game.code = code ? code : "";
    game.token = token ? token : "";
    tarven::WebPage::instance().askForOnline(std::move(game));
}

}  // extern "C"
