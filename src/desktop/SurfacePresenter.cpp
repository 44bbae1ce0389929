/*
 * Scales the frame on the CPU into an SDL surface, lays the overlay over it and collects the
 * rectangles the caller has to show. Surfaces of 32-bit RGB words take the scaler's output
 * directly; others get it through a staging surface that SDL converts while blitting. The scaler
 * reports only what it redrew, so it must be invalidated whenever its destination is cleared or
 * replaced. whole_ carries the request for a full redraw from setOverlay(), invalidate() or a new
 * target to the next draw that completes.
 */
#include "desktop/SurfacePresenter.h"

#include <algorithm>

namespace tarven {

namespace {

// Both formats keep red, green and blue in the same low 24 bits of a word, so ARGB words can be
// stored unchanged; RGB888 ignores the top byte.
bool takesArgbWords(const SDL_Surface* surface) {
    const Uint32 format = surface->format->format;
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

SurfacePresenter::~SurfacePresenter() {
    if (staging_ != nullptr) SDL_FreeSurface(staging_);
}

void SurfacePresenter::setOverlay(const OverlayPixels* overlay) {
    overlay_ = overlay;
    whole_ = true;
    overlayBlends_ = false;
    // The span starts out empty, and a fully clear overlay leaves it so. The bottom is exclusive:
    // an overlay covering rows 10 to 12 gives 10 and 13.
    overlayTop_ = kScreenHeight;
    overlayBottom_ = 0;
    if (overlay == nullptr) return;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            const std::uint32_t alpha = (*overlay)[static_cast<std::size_t>(y * kScreenWidth + x)] >> 24;
            if (alpha == 0) continue;
            overlayTop_ = std::min(overlayTop_, y);
            overlayBottom_ = std::max(overlayBottom_, y + 1);
            if (alpha != 0xFF) overlayBlends_ = true;
        }
    }
}

const std::vector<SDL_Rect>& SurfacePresenter::draw(const Screen& screen, SDL_Surface* surface) {
    changed_.clear();
    if (surface == nullptr) return changed_;
    const PixelSize size{surface->w, surface->h};
    if (surface != target_ || size != targetSize_) {
        target_ = surface;
        targetSize_ = size;
        whole_ = true;
    }
    const PixelRect area = pictureArea(size);
    scaler_.resize({area.width, area.height});
    if (overlayBlends_) whole_ = true;
    if (whole_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        scaler_.invalidate();
    }

    const std::vector<PixelRect>* drawn = nullptr;
    if (takesArgbWords(surface)) {
        // Returning early leaves whole_ as it is, so a full redraw that was asked for is still
        // owed to the next call.
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return changed_;
        // The pitch counts bytes, so the row offset is added to a char pointer and the x offset,
        // in pixels, only after the cast. The scaler takes its stride in words, hence the pitch
        // divided by 4.
        auto* origin = reinterpret_cast<std::uint32_t*>(static_cast<char*>(surface->pixels) +
                                                        static_cast<std::ptrdiff_t>(area.y) * surface->pitch) +
                       area.x;
        drawn = &scaler_.render(screen, origin, surface->pitch / 4);
        if (overlay_ != nullptr) blendOverlay(*overlay_, origin, surface->pitch / 4, {area.width, area.height});
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else {
        if (staging_ == nullptr || staging_->w != area.width || staging_->h != area.height) {
            if (staging_ != nullptr) SDL_FreeSurface(staging_);
            staging_ = SDL_CreateRGBSurfaceWithFormat(0, area.width, area.height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (staging_ == nullptr) return changed_;
            // A new staging surface holds nothing of the earlier picture.
            scaler_.invalidate();
        }
        // The scaler keeps the staging picture as it drew it, so the overlay goes over a
        // copy of it that is blitted whole.
        drawn = &scaler_.render(screen, static_cast<std::uint32_t*>(staging_->pixels), staging_->pitch / 4);
        if (overlay_ != nullptr) {
            // This comes after the clearing above, so it only makes the list below report the full
            // surface.
            whole_ = true;
            SDL_Surface* copy = SDL_DuplicateSurface(staging_);
            if (copy != nullptr) {
                blendOverlay(*overlay_, static_cast<std::uint32_t*>(copy->pixels), copy->pitch / 4,
                             {area.width, area.height});
                SDL_Rect to{area.x, area.y, area.width, area.height};
                SDL_BlitSurface(copy, nullptr, surface, &to);
                SDL_FreeSurface(copy);
            }
        } else {
            for (const PixelRect& r : *drawn) {
                SDL_Rect from{r.x, r.y, r.width, r.height};
                SDL_Rect to{area.x + r.x, area.y + r.y, r.width, r.height};
                SDL_BlitSurface(staging_, &from, surface, &to);
            }
        }
    }

    if (whole_) {
        changed_.push_back({0, 0, size.width, size.height});
    } else {
        for (const PixelRect& r : *drawn) changed_.push_back({area.x + r.x, area.y + r.y, r.width, r.height});
        if (overlay_ != nullptr && overlayBottom_ > overlayTop_) {
            // The top rounds down and the bottom up, so partly covered rows are included. With an
            // area 480 high, source rows 10 to 13 (exclusive) give 24 and 32, where the exact
            // bottom would be 31.2.
            const int top = overlayTop_ * area.height / kScreenHeight;
            const int bottom = (overlayBottom_ * area.height + kScreenHeight - 1) / kScreenHeight;
            changed_.push_back({area.x, area.y + top, area.width, bottom - top});
        }
    }
    whole_ = false;
    return changed_;
}

}  // namespace tarven
