#include "web/CanvasPresenter.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>

namespace tarven {

namespace {

// More rectangles than this waiting for the canvas are put as the whole picture.
constexpr std::size_t kMostChanges = 800;

}  // namespace

void CanvasPresenter::show(bool panelOverGame) {
    if (!onCard_) return draw();
    if (shown_ && card_.show(*shown_)) EM_ASM({ TarvenPage.pictureChanged(); });
    if (panelOverGame && overlayText_.panel) {
        overlayChanged_ = true;
        drawOverCard();
    }
}

bool CanvasPresenter::setOverlay(const OverlayText& text) {
    if (text == overlayText_) return false;
    overlayText_ = text;
    overlayChanged_ = true;
    if (!overlayText_.empty()) drawOverlay(overlayText_, overlayPixels_);
    draw();
    return true;
}

void CanvasPresenter::presentOnCard(bool onCard) {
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

void CanvasPresenter::draw() {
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

void CanvasPresenter::drawOverCard() {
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

CanvasPresenter::CanvasPicture CanvasPresenter::fitCanvas(int width, int height) {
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

const std::vector<int>& CanvasPresenter::takeChanges() {
    taken_.swap(changes_);
    changes_ = {0};
    return taken_;
}

}  // namespace tarven
