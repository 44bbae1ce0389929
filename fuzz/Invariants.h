#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/ProgramObserver.h"
#include "headless/HeadlessMachine.h"
#include "model/GameState.h"
#include "platform/ForwardingPlatform.h"

namespace tarven::fuzz {

// Thrown at the first platform call that finds a value out of its range.
struct InvariantBroken {
    std::string what;
};

namespace detail {
// Constructed before the forwarding base that is handed a reference to it.
struct OwnsHeadlessMachine {
    explicit OwnsHeadlessMachine(std::uint64_t seed) : headless(seed) {}
    HeadlessMachine headless;
};
}  // namespace detail

// A headless machine of its own with the game's invariants checked at every platform call
// on the way to it: the values of the game state and the arguments the game passes to the
// platform. It sees the state as a listener of the program: the state is checked in a
// program whose observer it was added to.
class CheckedPlatform : private detail::OwnsHeadlessMachine, public ForwardingPlatform, public ProgramListener {
public:
    explicit CheckedPlatform(std::uint64_t seed = 1) : detail::OwnsHeadlessMachine(seed), ForwardingPlatform(headless) {}
    CheckedPlatform(const CheckedPlatform&) = delete;
    CheckedPlatform& operator=(const CheckedPlatform&) = delete;

    // The machine underneath, for its keys, its clock and its counts.
    HeadlessMachine& machine() { return headless; }
    const HeadlessMachine& machine() const { return headless; }

    // Called at every platform call, after the checks; this is where a driver presses keys.
    std::function<void(PlatformCall)> beforeCall;

    std::uint64_t calls() const { return calls_; }
    std::uint64_t shots() const { return sweepTones_ / 10; }
    std::uint64_t bursts() const { return bursts_; }
    bool bannerShown() const { return bannerShown_; }
    // The game state as it stood when the program ended (valid once a run is over).
    const GameState& finalState() const { return final_; }

    void setDrawColor(int index) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawBox(float x1, float y1, float x2, float y2) override;
    void fillBox(float x1, float y1, float x2, float y2) override;
    void drawCircle(float x, float y, int radius) override;
    void setPaletteEntry(int index, int colourValue) override;
    void printAt(int row, int column, const std::string& text) override;
    void playTone(float frequencyHz, float ticks) override;
    void pauseOrKey(int seconds) override;

    void started(const GameState& state) override;
    void ended() override;

protected:
    void called(PlatformCall which) override;

private:
    void checkState();
    void checkSide(const SideState& now, SideState& seen, const char* name);
    void checkPoint(float x, float y, const char* what);
    [[noreturn]] void fail(const std::string& what) const;

    const GameState* state_ = nullptr;
    GameState final_{};
    // What the checks saw last, for the values that may only move one way.
    SideState seenYellow_{}, seenGreen_{};
    GameState lastChecked_{};
    bool checkedOnce_ = false;
    bool shotFired_ = false;
    bool flown_ = false;
    std::uint64_t calls_ = 0;
    std::uint64_t sweepTones_ = 0;
    std::uint64_t bursts_ = 0;
    bool bannerShown_ = false;
};

}  // namespace tarven::fuzz
