#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/FramebufferPlatform.h"

namespace tarven {

// Every operation of the Platform interface, for hooks that watch the game's calls.
enum class PlatformCall {
    SetGraphicsMode, ClearScreen, SetDrawColor, DrawLine, DrawBox, FillBox, DrawCircle,
    SetPaletteEntry, PrintAt, PollKey, PlayTone, PauseOrKey, SeedRandom, RandomUnit, EndProgram,
};

struct ToneRecord {
    float frequencyHz;
    float ticks;
    double start;  // seconds on the virtual clock
    double end;
};

// Thrown by endProgram: the game has ended the program.
struct ProgramEnded {};
// Thrown by pollKey once the scripted keys are used up, when asked to.
struct ScriptExhausted {};

// The machine without a machine: the shared framebuffer, a virtual clock that waits
// for nothing, scripted keys and a record of every tone and shown frame.
class HeadlessPlatform : public FramebufferPlatform {
public:
    explicit HeadlessPlatform(std::uint64_t seed = 1) : seed_(seed) {}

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

    // Called at the start of every operation the game calls.
    std::function<void(PlatformCall)> onCall;
    // Called with every frame the window would show.
    std::function<void(const Screen&)> onFrame;

    const std::vector<ToneRecord>& tones() const { return tones_; }
    void recordTones(bool on) { recordTones_ = on; }
    double clock() const { return clock_; }
    std::uint64_t framesShown() const { return frames_; }
    std::uint64_t polls() const { return polls_; }
    // How often the program slept: waits that moved the clock on.
    std::uint64_t sleeps() const { return sleeps_; }
    bool ended() const { return ended_; }

    void setGraphicsMode() override;
    void clearScreen() override;
    void setDrawColor(int index) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawBox(float x1, float y1, float x2, float y2) override;
    void fillBox(float x1, float y1, float x2, float y2) override;
    void drawCircle(float x, float y, int radius) override;
    void setPaletteEntry(int index, int colourValue) override;
    void printAt(int row, int column, const std::string& text) override;
    std::string pollKey() override;
    void playTone(float frequencyHz, float ticks) override;
    void pauseOrKey(int seconds) override;
    void seedRandom() override;
    float randomUnit() override;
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
    void call(PlatformCall which) {
        if (onCall) onCall(which);
    }

    std::uint64_t seed_;
    double clock_ = 0.0;
    std::deque<TimedPress> timed_;  // in time order
    std::deque<std::string> script_;
    bool endWhenScriptDone_ = false;
    bool recordTones_ = true;
    std::vector<ToneRecord> tones_;
    std::uint64_t frames_ = 0;
    std::uint64_t polls_ = 0;
    std::uint64_t sleeps_ = 0;
    bool ended_ = false;
};

// Runs one whole program on the headless machine; returns normally when the program
// ended (endProgram) or, with endWhenScriptDone, when the script ran out.
enum class RunEnd { EndProgram, ScriptExhausted };
RunEnd runHeadless(HeadlessPlatform& platform);

}  // namespace tarven
