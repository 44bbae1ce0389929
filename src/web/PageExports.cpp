// What the page's scripts call (src/web/page/*.js, as Module._tarven_...): the canvas's
// and the graphics card's picture, the speaker's samples, the games asked for, the touch
// buttons' and the pads' keys and F1's button, each handed to the one WebPage.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "web/WebPage.h"

// Called by the page's script.
extern "C" {

EMSCRIPTEN_KEEPALIVE float* tarven_speaker_start(double sampleRate, int bufferFrames) {
    return tarven::WebPage::instance().speaker().start(sampleRate, bufferFrames);
}

EMSCRIPTEN_KEEPALIVE float* tarven_speaker_render(int frames) {
    tarven::WebPage& page = tarven::WebPage::instance();
    return page.speaker().render(frames, page.now());
}

namespace {
int addressOf(const void* data) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(data)); }
}  // namespace

// The canvas is that many device pixels now: x, y, width and height of the picture's 4:3
// area on it, where the area's pixels are (none on the graphics card), and the factors of
// the sharp blow-up across and down.
EMSCRIPTEN_KEEPALIVE const int* tarven_fit_canvas(int width, int height) {
    static std::array<int, 7> result;
    const tarven::CanvasPresenter::CanvasPicture picture = tarven::WebPage::instance().canvas().fitCanvas(width, height);
    result = {picture.x, picture.y, picture.width, picture.height, addressOf(picture.pixels), picture.factorX,
              picture.factorY};
    return result.data();
}

// 1: the page's graphics card takes the picture from now on, all of it first; 0: the
// picture is scaled here for a 2D canvas, on the canvas the page has just put in place.
EMSCRIPTEN_KEEPALIVE void tarven_present_on_card(int onCard) {
    tarven::WebPage& page = tarven::WebPage::instance();
    if (!onCard) page.canvasReplaced();
    page.canvas().presentOnCard(onCard != 0);
}

// What the graphics card lacks: 1 if the palette is to go, where the 320 x 200 indices and
// the 768 bytes of the palette are, a count of rectangles of indices to send and x, y,
// width and height of each, then the same for the rectangles of the screen to draw again.
EMSCRIPTEN_KEEPALIVE const int* tarven_take_card_changes() {
    static std::vector<int> result;
    tarven::CanvasPresenter& canvas = tarven::WebPage::instance().canvas();
    const tarven::CardScreen::Changes changes = canvas.takeCardChanges();
    result = {changes.palette ? 1 : 0, addressOf(canvas.card().indices().data()), addressOf(canvas.card().palette().data())};
    for (const std::vector<tarven::PixelRect>* rects : {&changes.pixels, &changes.redraw}) {
        result.push_back(static_cast<int>(rects->size()));
        for (const tarven::PixelRect& r : *rects) result.insert(result.end(), {r.x, r.y, r.width, r.height});
    }
    return result.data();
}

// What was drawn since the last call: a count, then x, y, width and height of each.
EMSCRIPTEN_KEEPALIVE const int* tarven_take_changes() { return tarven::WebPage::instance().canvas().takeChanges().data(); }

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
