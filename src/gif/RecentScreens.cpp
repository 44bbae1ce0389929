#include "gif/RecentScreens.h"

#include <algorithm>

namespace tarven {

void RecentScreens::keep(const Screen& screen, std::int64_t centiseconds) {
    if (!kept_.empty() && centiseconds < kept_.back().at) {
        kept_.clear();
        next_ = 0;
    }
    if (!kept_.empty()) {
        if (centiseconds < next_) return;
        // Only the colours moved: the GIF shows them once a twinkle's recolouring is due.
        const Kept& last = kept_.back();
        if (screen.pixels() == last.screen.pixels() && centiseconds - last.at < GifFrames::kTwinkleCentiseconds) return;
    }
    kept_.push_back({screen, centiseconds});
    next_ = centiseconds - centiseconds % kFrameCentiseconds + kFrameCentiseconds;
    // The oldest goes once the next one shows at the ten seconds' start already.
    while (kept_.size() > kMostScreens ||
           (kept_.size() >= 2 && kept_[1].at <= centiseconds - kKeptCentiseconds)) {
        kept_.pop_front();
    }
}

std::int64_t RecentScreens::start(std::int64_t now) const {
    return kept_.empty() ? now : std::max(now - kKeptCentiseconds, kept_.front().at);
}

std::int64_t RecentScreens::lasting(std::int64_t now) const { return std::max<std::int64_t>(now - start(now), 0); }

bool RecentScreens::replay(GifFrames& frames, std::int64_t now) const {
    if (kept_.empty()) return false;
    const std::int64_t from = start(now);
    for (std::size_t i = 0; i < kept_.size() && kept_[i].at <= now; ++i) {
        // Of the screens before the start (the clock went on with nothing new), the last one.
        if (i + 1 < kept_.size() && kept_[i + 1].at <= from) continue;
        frames.add(kept_[i].screen, std::max<std::int64_t>(kept_[i].at - from, 0));
    }
    return frames.close(lasting(now));
}

}  // namespace tarven
