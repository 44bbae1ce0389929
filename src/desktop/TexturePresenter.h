#pragma once
#include <SDL.h>

#include <vector>

#include "platform/Overlay.h"
#include "platform/Screen.h"
#include "platform/PresentLayout.h"

namespace tarven {

// Puts the 320 x 200 framebuffer on a GPU renderer's output at 4:3, sharp and
// letterboxed.
//
// Two stages: the picture is blown up by whole factors with nearest-neighbour into a
// target texture just larger than the 4:3 area, and that is shrunk into the area with
// linear filtering. Every source pixel so comes out the same size, sharp but for a
// one-pixel seam, where a single filtered stretch would blur and a single
// nearest-neighbour stretch would make some rows a pixel taller than others.
//
// Nothing here touches a window, so a benchmark can drive it on any renderer.
class TexturePresenter {
public:
    explicit TexturePresenter(SDL_Renderer* renderer) : renderer_(renderer) {}
    TexturePresenter(const TexturePresenter&) = delete;
    TexturePresenter& operator=(const TexturePresenter&) = delete;
    ~TexturePresenter() { destroyTextures(); }

    // Makes the picture texture; false (SDL_GetError says why) when the renderer cannot.
    bool createTextures();
    // Drops every texture; after a device reset createTextures makes them anew.
    void destroyTextures();

    // The palette lookup: the framebuffer, as colours, into the picture texture.
    void upload(const Screen& screen);
    // What draw() puts over the picture from now on, at the picture's scale; none: nothing.
    // It is uploaded here, once, not at every frame.
    void setOverlay(const OverlayPixels* overlay);
    // Clears the output to black and draws the picture into its 4:3 area. With
    // mayRebuild false (the window is still being resized) an upscale texture of the
    // wrong size is reused rather than made anew for every step of the drag.
    void draw(bool mayRebuild);

    PixelSize outputSize() const;
    // The size of the upscale texture in use; 0 x 0 while the picture goes straight
    // to the output (an exact whole multiple, or no target textures).
    PixelSize upscaled() const { return upscaledSize_; }

private:
    bool rebuildUpscale(PixelSize wanted);

    SDL_Renderer* renderer_;
    SDL_Texture* picture_ = nullptr;
    SDL_Texture* upscale_ = nullptr;
    SDL_Texture* overlay_ = nullptr;  // while there is one
    bool showsOverlay_ = false;
    PixelSize upscaledSize_{};
    bool targetsWork_ = true;
    std::vector<std::uint32_t> staging_;  // only when the texture's rows are padded
};

}  // namespace tarven
