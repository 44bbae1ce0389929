/*
 * Draws a frame through an SDL renderer with up to three textures: the streamed picture, the
 * overlay and an intermediate render target. createTextures() comes first, as upload() and draw()
 * do nothing without the picture texture; each frame is then an upload() and a draw(), and the
 * caller presents the result. draw() decides whether the intermediate is needed, and upscaledSize_
 * records its size so that it is remade only when another is wanted. createTextures() drops the
 * overlay too, so setOverlay() has to follow it.
 */
#include "desktop/TexturePresenter.h"

#include <cstring>

namespace tarven {

namespace {

// Bytes in a row without padding: 320 pixels of 4 bytes are 1280.
constexpr int kPitch = kScreenWidth * static_cast<int>(sizeof(std::uint32_t));

}  // namespace

bool TexturePresenter::createTextures() {
    destroyTextures();
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                                 kScreenHeight);
    if (picture_ == nullptr) return false;
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    SDL_RendererInfo info;
    // Asked again for each new set of textures, so a failure that draw() noted earlier does not
    // outlive them.
    targetsWork_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    return true;
}

void TexturePresenter::destroyTextures() {
    if (overlay_ != nullptr) SDL_DestroyTexture(overlay_);
    overlay_ = nullptr;
    showsOverlay_ = false;
    if (upscale_ != nullptr) SDL_DestroyTexture(upscale_);
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    upscale_ = nullptr;
    picture_ = nullptr;
    upscaledSize_ = {};
}

void TexturePresenter::upload(const Screen& screen) {
    if (picture_ == nullptr) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) == 0) {
        // toArgb() writes its rows without gaps, so it can fill the texture directly only when the
        // pitch matches. Otherwise the rows are copied one by one to where the texture expects
        // them.
        if (pitch == kPitch) {
            screen.toArgb(static_cast<std::uint32_t*>(pixels));
        } else {
            staging_.resize(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
            screen.toArgb(staging_.data());
            for (int y = 0; y < kScreenHeight; ++y) {
                std::memcpy(static_cast<char*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch,
                            staging_.data() + static_cast<std::ptrdiff_t>(y) * kScreenWidth, kPitch);
            }
        }
        SDL_UnlockTexture(picture_);
    }
}

void TexturePresenter::setOverlay(const OverlayPixels* overlay) {
    // Stays false if a step below fails, and draw() then shows the picture alone. An overlay
    // texture already made is kept for the next text.
    showsOverlay_ = false;
    if (overlay == nullptr) return;
    if (overlay_ == nullptr) {
        overlay_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kScreenWidth,
                                     kScreenHeight);
        if (overlay_ == nullptr) return;
        SDL_SetTextureScaleMode(overlay_, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
    }
    showsOverlay_ = SDL_UpdateTexture(overlay_, nullptr, overlay->data(), kPitch) == 0;
}

PixelSize TexturePresenter::outputSize() const {
    PixelSize size;
    if (SDL_GetRendererOutputSize(renderer_, &size.width, &size.height) != 0) return {};
    return size;
}

bool TexturePresenter::rebuildUpscale(PixelSize wanted) {
    if (upscale_ != nullptr) SDL_DestroyTexture(upscale_);
    upscale_ = nullptr;
    // Cleared before the attempt, so a failure leaves no texture and a size of 0 x 0, not the size
    // of the destroyed one.
    upscaledSize_ = {};
    upscale_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, wanted.width,
                                 wanted.height);
    if (upscale_ == nullptr) return false;
    SDL_SetTextureScaleMode(upscale_, SDL_ScaleModeLinear);
    SDL_SetTextureBlendMode(upscale_, SDL_BLENDMODE_NONE);
    upscaledSize_ = wanted;
    return true;
}

void TexturePresenter::draw(bool mayRebuild) {
    if (picture_ == nullptr) return;
    const PixelRect area = pictureArea(outputSize());
    // Clearing acts on the current target, so the output is selected first.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (area.width == 0 || area.height == 0) return;

    // Without an upscale texture there is nothing to reuse, so one is considered even in the
    // middle of a drag.
    if (targetsWork_ && (mayRebuild || upscale_ == nullptr)) {
        SDL_RendererInfo info;
        PixelSize limit{};
        if (SDL_GetRendererInfo(renderer_, &info) == 0) limit = {info.max_texture_width, info.max_texture_height};
        // An area of 1600 x 1200, for example, is exactly 5 times 320 by 6 times 200.
        const PixelSize wanted = upscaleSize({area.width, area.height}, limit);
        if (wanted == PixelSize{area.width, area.height}) {
            // A whole multiple: nearest-neighbour alone is exact, and a stage cheaper.
            if (upscale_ != nullptr) SDL_DestroyTexture(upscale_);
            upscale_ = nullptr;
            upscaledSize_ = {};
        } else if (wanted != upscaledSize_ && !rebuildUpscale(wanted)) {
            // From here on the picture goes straight to the output, and no new attempt is made at
            // every frame.
            targetsWork_ = false;
        }
    }

    // The overlay goes through the same stages as the picture, so its letters come out
    // as sharp as the game's own.
    SDL_Texture* shown = picture_;
    bool overlaid = false;
    // If the target cannot be set, `shown` stays the plain picture and the overlay is drawn on the
    // output at the end.
    if (upscale_ != nullptr && SDL_SetRenderTarget(renderer_, upscale_) == 0) {
        SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
        if (showsOverlay_) SDL_RenderCopy(renderer_, overlay_, nullptr, nullptr);
        overlaid = true;
        // The output must be the target again before upscale_ is drawn, as a texture cannot be
        // copied into itself.
        SDL_SetRenderTarget(renderer_, nullptr);
        shown = upscale_;
    }
    const SDL_Rect target{area.x, area.y, area.width, area.height};
    SDL_RenderCopy(renderer_, shown, nullptr, &target);
    // Skipped when the overlay is already in the upscale texture, since blending it twice would
    // make its half-clear pixels too strong.
    if (showsOverlay_ && !overlaid) SDL_RenderCopy(renderer_, overlay_, nullptr, &target);
}

}  // namespace tarven
