#include "platform/FramebufferPlatform.h"

#include <algorithm>
#include <cmath>

namespace tarven {

namespace {

constexpr double kPassSeconds = 1.0 / kPassesPerSecond;
// A pass that ran late may be made up for, but only this far back: after a long wait
// the loops go on at their pace instead of racing to catch up.
constexpr double kMaxCatchUpSeconds = 0.05;
constexpr int kLongestPauseSeconds = 3600;
constexpr double kUnpacedInputSeconds = 0.002;
constexpr double kWakeCheckSeconds = 0.002;

}  // namespace

void FramebufferPlatform::setGraphicsMode() {
    openDisplay();
    screen_.reset();
    const double t = now();
    nextPass_ = t;
    nextFrame_ = t;
    toneEnd_ = std::min(toneEnd_, t);
}

void FramebufferPlatform::clearScreen() { screen_.clear(); }
void FramebufferPlatform::setDrawColor(int index) { screen_.setColor(index); }
void FramebufferPlatform::drawLine(float x1, float y1, float x2, float y2) { screen_.line(x1, y1, x2, y2); }
void FramebufferPlatform::drawBox(float x1, float y1, float x2, float y2) { screen_.box(x1, y1, x2, y2); }
void FramebufferPlatform::fillBox(float x1, float y1, float x2, float y2) { screen_.fill(x1, y1, x2, y2); }
void FramebufferPlatform::drawCircle(float x, float y, int radius) { screen_.circle(x, y, radius); }
void FramebufferPlatform::printAt(int row, int column, const std::string& text) { screen_.text(row, column, text); }

void FramebufferPlatform::setPaletteEntry(int index, int colourValue) {
    screen_.setPaletteEntry(index, colourValue);
    if (everPolled_ && !polledSincePaletteChange_) endPass();
    polledSincePaletteChange_ = false;
}

std::string FramebufferPlatform::pollKey() {
    endPass();
    everPolled_ = true;
    polledSincePaletteChange_ = true;
    std::string key = keys_.pop();
    return keyMeaning_ && !key.empty() ? keyMeaning_(key) : key;
}

void FramebufferPlatform::playTone(float frequencyHz, float ticks) {
    if (!std::isfinite(frequencyHz) || !(ticks > 0.0f) || ticks > 1.0e6f) return;
    if (skipping_) return;
    double start = now();
    if (start < toneEnd_) {
        const double heldBefore = heldSeconds_;
        waitUntil(toneEnd_, false);
        resumePacing();
        // Back to back, even if the wait overslept a little; but a tone held over has
        // sounded out meanwhile, and the next one starts now.
        start = heldSeconds_ == heldBefore ? toneEnd_ : now();
    }
    toneEnd_ = start + ticks * kTickSeconds / speed_;
    startTone(std::clamp(frequencyHz, 37.0f, 32767.0f), start, toneEnd_);
}

double pauseLength(int seconds) {
    if (seconds <= 0) return 0.0;
    const int ticks = static_cast<int>(std::floor(18.2 * std::min(seconds, kLongestPauseSeconds)));
    return ticks * kTickSeconds;
}

void FramebufferPlatform::pauseOrKey(int seconds) {
    if (seconds <= 0 || skipping_) return;
    waitUntil(now() + pauseLength(seconds) / speed_, true);
    resumePacing();
}

void FramebufferPlatform::seedRandom() { random_.seed(randomSeed()); }
float FramebufferPlatform::randomUnit() { return random_.unit(); }

std::string FramebufferPlatform::pollKeyOrWake(const std::function<bool()>& ready) {
    struct Asked {
        const std::function<bool()>*& wake;
        ~Asked() { wake = nullptr; }
    } asked{wakeWhen_};
    wakeWhen_ = &ready;
    return pollKey();
}

void FramebufferPlatform::setSpeed(double speed) {
    if (!(speed > 0.0) || speed == speed_) return;
    speed_ = speed;
    resumePacing();
}

void FramebufferPlatform::setSkipping(bool skipping) {
    if (skipping == skipping_) return;
    skipping_ = skipping;
    // Back at pace, the passes and the tones go on from now, as after a hold.
    if (!skipping) resumeAfterHold(0.0);
}

void FramebufferPlatform::endPass() {
    if (skipping_) return;
    const double t = now();
    if (!paced_) {
        // The keys pressed meanwhile, and a window that stays alive: not at every pass,
        // which would cost a machine catching up more than its passes.
        if (t >= nextFrame_ || t - lastInput_ >= kUnpacedInputSeconds) {
            waitForInput(t);
            lastInput_ = t;
        }
        if (t >= nextFrame_) showFrame(t);
        nextPass_ = t;  // once paced again, the passes go on from now
        catchUpTo_ = -1.0;
        return;
    }
    nextPass_ = std::max(nextPass_ + kPassSeconds / speed_, t - kMaxCatchUpSeconds);
    // The passes put off until now run back to back.
    if (nextPass_ <= catchUpTo_) return;
    catchUpTo_ = -1.0;
    if (t >= nextFrame_) showFrame(t);
    if (nextPass_ > t && nextPass_ < nextFrame_ && keys_.size() == 0) {
        // Nothing the next passes draw can be seen before the frame is due, and no key
        // waits: sleep until then, or until a key comes, and run them then. The program
        // wakes once a frame instead of once a pass.
        const std::uint64_t pressesBefore = keys_.pressCount();
        while (now() < nextFrame_ && keys_.pressCount() == pressesBefore && !skipping_) {
            if (!wakeWhen_) {
                waitForInput(nextFrame_);
            } else if ((*wakeWhen_)()) {
                break;
            } else {
                waitForInput(std::min(nextFrame_, now() + kWakeCheckSeconds));
            }
        }
        catchUpTo_ = std::min(now(), nextFrame_);
        return;
    }
    waitUntil(nextPass_, false);
}

void FramebufferPlatform::showFrame(double t) {
    present(screen_);
    ++framesShown_;
    nextFrame_ += frameInterval();
    if (nextFrame_ <= t) nextFrame_ = t + frameInterval();
}

void FramebufferPlatform::resumePacing() {
    nextPass_ = std::max(nextPass_, now());
    catchUpTo_ = -1.0;
}

void FramebufferPlatform::resumeAfterHold(double seconds) {
    heldSeconds_ += seconds;
    const double t = now();
    nextPass_ = t;
    nextFrame_ = t;
    catchUpTo_ = -1.0;
}

void FramebufferPlatform::waitUntil(double deadline, bool endOnPress) {
    const double heldBefore = heldSeconds_;
    waitForInput(now());
    const std::uint64_t pressesBefore = keys_.pressCount();
    for (;;) {
        const double t = now();
        // A pause of the game's lasts its length however long it was held; the sound a
        // tone's wait is for goes on meanwhile.
        const double end = endOnPress ? deadline + (heldSeconds_ - heldBefore) : deadline;
        if (skipping_) return;  // it began meanwhile: no more waiting
        if (t >= nextFrame_) showFrame(t);
        if (endOnPress && keys_.pressCount() != pressesBefore) return;
        if (t >= end) return;
        waitForInput(std::min(end, nextFrame_));
    }
}

}  // namespace tarven
