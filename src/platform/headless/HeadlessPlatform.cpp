/*
 * Runs the program without a window or real waiting: time is a number that moves only when the
 * program waits. Keys come from two sources, presses due at a set time, delivered by waitForInput,
 * and a script, which pollKey feeds in when no key is waiting. The platform calls are registered
 * and then passed to the framebuffer base class. A run ends through an exception, which
 * runHeadless turns into a result.
 */
#include "platform/headless/HeadlessPlatform.h"

#include <algorithm>

#include "core/Program.h"

namespace tarven {

void HeadlessPlatform::pressAfter(double seconds, const std::string& key) {
    const TimedPress press{clock_ + std::max(seconds, 0.0), key};
    // Keeps timed_ sorted by time, which waitForInput relies on when it looks at the front alone.
    // upper_bound puts a press after those with an equal time, so they arrive in the order they
    // were added.
    const auto later = std::upper_bound(timed_.begin(), timed_.end(), press.at,
                                        [](double at, const TimedPress& p) { return at < p.at; });
    timed_.insert(later, press);
}

void HeadlessPlatform::typeKeys(const std::vector<std::string>& keys) {
    script_.insert(script_.end(), keys.begin(), keys.end());
}

void HeadlessPlatform::typeText(const std::string& text) {
    for (char c : text) script_.emplace_back(1, c);
}

void HeadlessPlatform::waitForInput(double until) {
    // Taking the later of the two times lets a press that is already due through even when `until`
    // has passed. One press is delivered per call, and the clock stops at it: from 1 with `until`
    // 5 and a press at 3, the call returns at 3.
    if (!timed_.empty() && timed_.front().at <= std::max(until, clock_)) {
        if (timed_.front().at > clock_) ++sleeps_;
        // An overdue press must not turn the clock back.
        clock_ = std::max(clock_, timed_.front().at);
        keyPressed(timed_.front().key);
        timed_.pop_front();
        return;
    }
    if (until > clock_) ++sleeps_;
    clock_ = std::max(clock_, until);
}

void HeadlessPlatform::present(const Screen& screen) {
    ++frames_;
    if (onFrame) onFrame(screen);
}

void HeadlessPlatform::startTone(float frequencyHz, double start, double end) {
    if (recordTones_) {
        tones_.push_back({frequencyHz, static_cast<float>((end - start) / kTickSeconds), start, end});
    }
}

void HeadlessPlatform::setGraphicsMode() { call(PlatformCall::SetGraphicsMode); FramebufferPlatform::setGraphicsMode(); }
void HeadlessPlatform::clearScreen() { call(PlatformCall::ClearScreen); FramebufferPlatform::clearScreen(); }
void HeadlessPlatform::setDrawColor(int index) { call(PlatformCall::SetDrawColor); FramebufferPlatform::setDrawColor(index); }
void HeadlessPlatform::drawLine(float x1, float y1, float x2, float y2) {
    call(PlatformCall::DrawLine);
    FramebufferPlatform::drawLine(x1, y1, x2, y2);
}
void HeadlessPlatform::drawBox(float x1, float y1, float x2, float y2) {
    call(PlatformCall::DrawBox);
    FramebufferPlatform::drawBox(x1, y1, x2, y2);
}
void HeadlessPlatform::fillBox(float x1, float y1, float x2, float y2) {
    call(PlatformCall::FillBox);
    FramebufferPlatform::fillBox(x1, y1, x2, y2);
}
void HeadlessPlatform::drawCircle(float x, float y, int radius) {
    call(PlatformCall::DrawCircle);
    FramebufferPlatform::drawCircle(x, y, radius);
}
void HeadlessPlatform::setPaletteEntry(int index, int colourValue) {
    call(PlatformCall::SetPaletteEntry);
    FramebufferPlatform::setPaletteEntry(index, colourValue);
}
void HeadlessPlatform::printAt(int row, int column, const std::string& text) {
    call(PlatformCall::PrintAt);
    FramebufferPlatform::printAt(row, column, text);
}

std::string HeadlessPlatform::pollKey() {
    call(PlatformCall::PollKey);
    ++polls_;
    // Keys already buffered go first, and the script adds one per poll, so it advances only as
    // fast as the program reads.
    if (keyBuffer().size() == 0) {
        if (!script_.empty()) {
            keyPressed(script_.front());
            script_.pop_front();
        } else if (endWhenScriptDone_ && timed_.empty()) {
            // Reached on the poll after the last script key was taken; a timed press still to come
            // holds the end off.
            throw ScriptExhausted{};
        }
    }
    return FramebufferPlatform::pollKey();
}

void HeadlessPlatform::playTone(float frequencyHz, float ticks) {
    call(PlatformCall::PlayTone);
    FramebufferPlatform::playTone(frequencyHz, ticks);
}
void HeadlessPlatform::pauseOrKey(int seconds) {
    call(PlatformCall::PauseOrKey);
    FramebufferPlatform::pauseOrKey(seconds);
}
void HeadlessPlatform::seedRandom() { call(PlatformCall::SeedRandom); FramebufferPlatform::seedRandom(); }
float HeadlessPlatform::randomUnit() {
    call(PlatformCall::RandomUnit);
    return FramebufferPlatform::randomUnit();
}

void HeadlessPlatform::endProgram() {
    call(PlatformCall::EndProgram);
    // Set before the throw, which leaves the function at once.
    ended_ = true;
    throw ProgramEnded{};
}

RunEnd runHeadless(HeadlessPlatform& platform) {
    try {
        runProgram(platform);
    } catch (const ProgramEnded&) {
        return RunEnd::EndProgram;
    } catch (const ScriptExhausted&) {
        return RunEnd::ScriptExhausted;
    }
}

}  // namespace tarven
