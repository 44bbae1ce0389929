#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/ProgramObserver.h"
#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"

namespace tarven {

struct ToneRecord {
    float frequencyHz;
    float ticks;
    double start;  // seconds on the virtual clock
    double end;
};

// Thrown by pollKey once the scripted keys are used up, when asked to.
struct ScriptExhausted {};

// The machine without a machine: the shared framebuffer, a virtual clock that waits
// for nothing, scripted keys and a record of every tone and shown frame.
class HeadlessMachine : public FramebufferPlatform {
public:
    explicit HeadlessMachine(std::uint64_t seed = 1) : seed_(seed) {}

    // A key pressed now: it waits in the buffer (or is dropped while the buffer is full).
    void press(const std::string& key) { keyPressed(key); }
    // A key pressed `seconds` from now on the virtual clock, also during a pause.
    void pressAfter(double seconds, const std::string& key);
    // Keys typed one per poll: each is pressed when a poll finds the buffer empty. An
    // empty string is a poll without a key.
    void typeKeys(const std::vector<std::string>& keys);
    void typeText(const std::string& text);  // one key per character
    std::size_t scriptLeft() const { return script_.size(); }
    // Once the script is used up and no key waits, pollKey throws ScriptExhausted.
    void endWhenScriptDone(bool on) { endWhenScriptDone_ = on; }

    // Called with every frame the window would show.
    std::function<void(const Screen&)> onFrame;

    const std::vector<ToneRecord>& tones() const { return tones_; }
    void recordTones(bool on) { recordTones_ = on; }
    double clock() const { return clock_; }
    std::uint64_t polls() const { return polls_; }
    // How often the program slept: waits that moved the clock on.
    std::uint64_t sleeps() const { return sleeps_; }
    bool ended() const { return ended_; }

    std::string pollKey() override;
    // Throws ProgramExit{0}, as a backend does at the game's own end.
    [[noreturn]] void endProgram() override;

protected:
    double now() override { return clock_; }
    void waitForInput(double until) override;
    void present(const Screen& screen) override;
    void startTone(float frequencyHz, double start, double end) override;
    std::uint64_t randomSeed() override { return seed_; }

private:
    struct TimedPress {
        double at;
        std::string key;
    };

    std::uint64_t seed_;
    double clock_ = 0.0;
    std::deque<TimedPress> timed_;  // in time order
    std::deque<std::string> script_;
    bool endWhenScriptDone_ = false;
    bool recordTones_ = true;
    std::vector<ToneRecord> tones_;
    std::uint64_t polls_ = 0;
    std::uint64_t sleeps_ = 0;
    bool ended_ = false;
};

// Runs one whole program on the headless machine, or on any machine wrapped round one;
// returns normally when the program ended by itself (ProgramExit{0}) or, with
// endWhenScriptDone, when the script ran out. Any other exit status is a failure that a
// machine round it reported (a lost link, a desync): that goes on to the caller.
enum class RunEnd { EndProgram, ScriptExhausted };
RunEnd runHeadless(Platform& platform);
RunEnd runHeadless(Platform& platform, ProgramObserver& observer);

}  // namespace tarven
