#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Overlay.h"
#include "platform/PresentLayout.h"
#include "platform/Screen.h"
#include "platform/SharpScaler.h"
#include "web/CardScreen.h"

namespace tarven {

// The picture on the page's canvas, and what shows over it. The picture is kept as
// indices and palette for the page's graphics card to scale (page/tarven-screen.js), or,
// without one, scaled here at 4:3 with sharp pixels where it changed, for a 2D canvas.
// The page's scripts put it on the canvas at each of the display's frames.
//
// On the graphics card the overlay goes on a 2D canvas above the card's: a panel over
// the picture, drawn whole by the CPU; a notice alone, on a canvas clear elsewhere, over
// the picture going on beneath; taken away when none is left.
class CanvasPresenter {
public:
    // The game's picture, kept to draw again on a canvas of a new size.
    void keep(const Screen& screen) { shown_ = screen; }
    // Shows the picture kept. `panelOverGame`: a panel stands over a game going on, and
    // dims the picture as it changes.
    void show(bool panelOverGame);
    // What shows over the picture from now on, drawn at once; false when it is what shows already.
    bool setOverlay(const OverlayText& text);

    // The picture goes to the graphics card from now on (a new context, which has
    // nothing of it yet), or is scaled here again for a 2D canvas.
    void presentOnCard(bool onCard);
    // The canvas is now that many device pixels: where the picture goes, the whole-number
    // factors of its sharp blow-up, and for a 2D canvas its pixels.
    struct CanvasPicture {
        int x, y, width, height;
        const std::uint32_t* pixels;
        int factorX, factorY;
    };
    CanvasPicture fitCanvas(int width, int height);
    // Where the picture lies on the canvas, in the canvas's pixels.
    PixelRect area() const { return area_; }
    // What the graphics card lacks of the picture, to send at the canvas's frame.
    CardScreen::Changes takeCardChanges() { return card_.take(); }
    const CardScreen& card() const { return card_; }
    // The rectangles of the picture drawn since the last call: a count, then x, y,
    // width and height of each.
    const std::vector<int>& takeChanges();

private:
    void draw();
    void drawOverCard();

    OverlayText overlayText_;
    OverlayPixels overlayPixels_{};
    bool overlayChanged_ = false;  // the picture is to be drawn again under the new overlay
    // The last picture the game showed, and the canvas's copy of it, scaled.
    std::optional<Screen> shown_;
    PixelRect area_{};
    SharpScaler scaler_{SharpScaler::Channels::Abgr};
    std::vector<std::uint32_t> canvasPixels_;
    std::vector<int> changes_{0};
    std::vector<int> taken_{0};  // the last ones the canvas took
    // The picture as the graphics card takes it, when the page has one.
    bool onCard_ = false;
    CardScreen card_;
};

}  // namespace tarven
