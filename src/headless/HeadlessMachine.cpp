/*
 * Runs a program on a virtual clock that moves only when waitForInput is called, so a pause costs
 * no real time. Keys come from two queues: timed_ is delivered by waits as the clock reaches each
 * press, while script_ is fed in by pollKey, one key at a time. A run ends by an exception thrown
 * through the program, which runHeadless turns into a RunEnd.
 */
#include "headless/HeadlessMachine.h"

#include <algorithm>

#include "core/ProgramObserver.h"

namespace tarven {

void HeadlessMachine::pressAfter(double seconds, const std::string& key) {
    const TimedPress press{clock_ + std::max(seconds, 0.0), key};
    // upper_bound places a press behind those of the same time, so equal times keep the order they
    // were asked for.
    const auto later = std::upper_bound(timed_.begin(), timed_.end(), press.at,
                                        [](double at, const TimedPress& p) { return at < p.at; });
    timed_.insert(later, press);
}

void HeadlessMachine::typeKeys(const std::vector<std::string>& keys) {
    script_.insert(script_.end(), keys.begin(), keys.end());
}

void HeadlessMachine::typeText(const std::string& text) {
    for (char c : text) script_.emplace_back(1, c);
}

void HeadlessMachine::waitForInput(double until) {
    // A due press cuts the wait short: at clock 1.0, waiting until 3.0 with a press at 2.0, the
    // clock stops at 2.0 and the key is delivered. One press is handled per call, and one already
    // due does not move the clock or count as a sleep.
    if (!timed_.empty() && timed_.front().at <= std::max(until, clock_)) {
        if (timed_.front().at > clock_) ++sleeps_;
        clock_ = std::max(clock_, timed_.front().at);
        keyPressed(timed_.front().key);
        timed_.pop_front();
        return;
    }
    if (until > clock_) ++sleeps_;
    clock_ = std::max(clock_, until);
}

void HeadlessMachine::present(const Screen& screen) {
    if (onFrame) onFrame(screen);
}

void HeadlessMachine::startTone(float frequencyHz, double start, double end) {
    if (recordTones_) {
        tones_.push_back({frequencyHz, static_cast<float>((end - start) / kTickSeconds), start, end});
    }
}

std::string HeadlessMachine::pollKey() {
    ++polls_;
    if (keyBuffer().size() == 0) {
        if (!script_.empty()) {
            keyPressed(script_.front());
            // The key is taken off the script only after it was pressed, as front() is a reference
            // into the queue.
            script_.pop_front();
        } else if (endWhenScriptDone_ && timed_.empty()) {
            throw ScriptExhausted{};
        }
    }
    return FramebufferPlatform::pollKey();
}

void HeadlessMachine::endProgram() {
    // Set before the throw, since nothing after it runs.
    ended_ = true;
    throw ProgramExit{0};
}

RunEnd runHeadless(Platform& platform) {
    ProgramObserver nobody;
    return runHeadless(platform, nobody);
}

RunEnd runHeadless(Platform& platform, ProgramObserver& observer) {
    try {
        runProgram(platform, observer);
    } catch (const ProgramExit& exit) {
        if (exit.status != 0) throw;
        return RunEnd::EndProgram;
    } catch (const ScriptExhausted&) {
        return RunEnd::ScriptExhausted;
    }
}

}  // namespace tarven
