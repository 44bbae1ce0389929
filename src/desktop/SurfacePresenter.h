#pragma once
#include <SDL.h>

#include <vector>

#include "platform/Overlay.h"
#include "platform/Screen.h"
#include "platform/SharpScaler.h"

namespace tarven {

// The picture for a window without a GPU renderer: scaled on the CPU straight into the
// window's own surface (or any surface), letterboxed in black, redrawing only what
// changed. A software rasterizer would spend far more on the same two-stage scale.
class SurfacePresenter {
public:
    SurfacePresenter() = default;
    SurfacePresenter(const SurfacePresenter&) = delete;
    SurfacePresenter& operator=(const SurfacePresenter&) = delete;
    ~SurfacePresenter();

    // Draws the screen into `surface` and returns the rectangles of it that changed.
    // A surface of another address or size than the last one is drawn in full.
    const std::vector<SDL_Rect>& draw(const Screen& screen, SDL_Surface* surface);
    // What draw() blends over the picture from now on (it must stay where it is until the
    // next call); none: nothing. The next draw covers everything.
    void setOverlay(const OverlayPixels* overlay);
    // The next draw covers everything (the window's contents were lost).
    void invalidate() { whole_ = true; }

private:
    SharpScaler scaler_;
    SDL_Surface* target_ = nullptr;
    PixelSize targetSize_{};
    bool whole_ = true;
    const OverlayPixels* overlay_ = nullptr;
    // Overlay rows that blend (not clear, not opaque): blending them twice would darken the
    // picture, so every draw is whole while there are any.
    bool overlayBlends_ = false;
    int overlayTop_ = 0, overlayBottom_ = 0;  // the rows it covers, as source rows
    SDL_Surface* staging_ = nullptr;  // for targets that are not 32-bit RGB
    std::vector<SDL_Rect> changed_;
};

}  // namespace tarven
