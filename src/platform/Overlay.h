#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PresentLayout.h"
#include "platform/Screen.h"

namespace tarven {

// What the machine shows over the game's picture, never in it: the keys and the menu,
// or a line of hint. It is laid out on the game's own grid of 8 x 8 cells, 40 across and
// 25 down, so that it scales with the picture and its letters look like the game's.
constexpr int kOverlayColumns = kScreenWidth / 8;
constexpr int kOverlayRows = kScreenHeight / 8;

struct OverlayText {
    std::vector<std::string> rows;  // from the top; longer rows are cut at the edge
    int picked = -1;                // the row shown inverted: the menu's choice
    // True: a dark panel over the whole picture. False: only the rows with text get a
    // black backing, and the picture shows everywhere else.
    bool panel = true;
    bool operator==(const OverlayText&) const = default;
    bool empty() const { return rows.empty(); }
};

// Lines over the picture and nothing else, each on a black backing: `top` from the first
// row down, its words wrapped to the width (three rows at most), and `bottom` on the last
// row. Empty when both are.
OverlayText overlayLines(std::string_view top, std::string_view bottom = {});

// The overlay as 320 x 200 words of 0xAARRGGBB, alpha straight (not premultiplied).
using OverlayPixels = std::array<std::uint32_t, kScreenWidth * kScreenHeight>;
void drawOverlay(const OverlayText& text, OverlayPixels& out);

// Blends the overlay over a picture already drawn into a 4:3 area of `area` pixels
// (`target` its top-left, `pitch` words to a row), each overlay pixel as the block of
// output pixels its source pixel covers. With abgr the words are a canvas's R, G, B, A
// bytes. Rows of the overlay that are wholly clear are skipped.
void blendOverlay(const OverlayPixels& overlay, std::uint32_t* target, int pitch, PixelSize area, bool abgr = false);

// The overlay row under a point of the window, none (-1) outside the picture.
int overlayRowAt(PixelRect area, int x, int y);

// What the player does in the overlay, as the machine reads it from keys, the mouse
// and the pads.
enum class OverlayKey { Up, Down, Left, Right, Enter, Close, NextPage, Page1, Page2, Page3, Page4 };

// The machine's own settings, for the menu to show.
struct MachineState {
    int volume = 100;
    bool mute = false;
    bool fullscreen = false;
};

// What the menu asks of the machine.
enum class OverlayRequest { None, Close, Quit, EndGame, VolumeDown, VolumeUp, Mute, Fullscreen };

// The menu in the overlay, composed above the machine (it knows the game's keys and
// what a new game is); the machine draws what it says and does what it asks. EndGame
// ends the program on screen without closing the window, so that its caller can start
// what the menu chose.
class OverlayMenu {
public:
    virtual ~OverlayMenu() = default;
    // The overlay is opening: back at the top of the menu.
    virtual void opened() = 0;
    virtual OverlayText text(const MachineState& machine) const = 0;
    virtual OverlayRequest press(OverlayKey key) = 0;
    // The pointer is over a row, or (click) a row was clicked.
    virtual void hover(int row) = 0;
    virtual OverlayRequest click(int row) = 0;
    // The keys shown, in words, for a page to hold as text.
    virtual std::string keysInWords() const { return ""; }
    // Whether the game is held while it is open. Over a game that goes on (a network
    // game's keys) it takes only the keys of overRunningGame(), and the game all the others.
    virtual bool holdsGame() const { return true; }
};

// The overlay's keys that an overlay over a game going on takes from it.
constexpr bool takenOverRunningGame(OverlayKey key) { return key == OverlayKey::Close || key == OverlayKey::NextPage; }

}  // namespace tarven
