#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/KeyBuffer.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/Screen.h"

namespace tarven {

// How many passes of a polling loop run per second: the pace of the shimmer, the aim
// marker and the shell (275 columns take 1.1 s).
constexpr double kPassesPerSecond = 250.0;
// The PC system timer: tone lengths and pauses are counted in its ticks.
constexpr double kTickSeconds = 1.0 / 18.2;
constexpr double kDefaultFrameRate = 60.0;

// How long the game's pause of `seconds` lasts: the whole ticks of the PC timer in it, an
// hour at most; none for none.
double pauseLength(int seconds);

// Everything a backend shares: the framebuffer and its primitives, the key buffer, the
// random generator, the tone timing rule and the pacing of passes and shown frames.
// A backend supplies a clock, a way to wait for input, a way to show a frame and a
// tone generator.
//
// A pass ends at every key poll, and at a palette change when no poll came since the
// previous one (the shell's flight polls nothing). Passes are paced to
// kPassesPerSecond; a frame, when one is due, shows the screen as it stands at the end
// of a pass or during a wait the game makes (a tone's or a pause's), never halfway
// through a pass's drawing. While no key waits, the passes that would start before the
// next frame is due are put off until then (or until a key comes) and run back to back:
// the frame shows what it would have shown, and the program wakes once a frame.
class FramebufferPlatform : public Platform {
public:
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

    const Screen& screen() const { return screen_; }
    // The screen as it stood at a point a program is resumed from.
    void restoreScreen(const Screen& screen) { screen_ = screen; }
    const KeyBuffer& keyBuffer() const { return keys_; }

    // How many frames were shown so far: a game session that sends what frames show reads
    // it after each pass.
    std::uint64_t framesShown() const { return framesShown_; }
    // Unpaced, passes run back to back with no wait, and frames still show when they fall
    // due: for a machine whose game follows a clock other than its own and is behind it.
    void setPaced(bool paced) { paced_ = paced; }
    bool paced() const { return paced_; }
    // The game's time runs `speed` times as fast as the clock's: passes, tones and pauses
    // all take 1/speed of their length, and frames show at their own rate (a replay's
    // speed). 1 is the game's own pace.
    void setSpeed(double speed);
    double speed() const { return speed_; }
    // Skipping, the game runs as fast as it goes with nothing shown or heard: no pass waits,
    // no frame shows, no tone sounds and pauses take no time. The pixels and the palette
    // come out as they would at pace: for a replay going to another point of its game.
    void setSkipping(bool skipping);
    bool skipping() const { return skipping_; }
    // A poll whose wait for the next frame between passes also ends once `ready` says so,
    // asked every few milliseconds of it: for a game session with input other than keys
    // (the network). Only this call asks it.
    std::string pollKeyOrWake(const std::function<bool()>& ready);
    // What each key read is to the game, for a machine whose players bound their own keys:
    // their key in, the game's out ("" for none). Without one a key is read as pressed.
    void readKeysAs(std::function<std::string(const std::string&)> meaning) { keyMeaning_ = std::move(meaning); }

protected:
    // Opens the display for the 320 x 200 picture; a backend that cannot ends here.
    virtual void openDisplay() {}
    // Seconds on a steady clock.
    virtual double now() = 0;
    // Handles the input that waits, then blocks until the time `until` or the next
    // input event, whichever comes first; returns at once when `until` has passed.
    virtual void waitForInput(double until) = 0;
    virtual void present(const Screen& screen) = 0;
    virtual double frameInterval() const { return 1.0 / kDefaultFrameRate; }
    // A square wave from `start` to `end` on the clock of now(). Tones arrive in order
    // and never overlap; a tone whose start equals the previous end joins it seamlessly.
    virtual void startTone(float frequencyHz, double start, double end) = 0;
    virtual std::uint64_t randomSeed() { return secondsSinceMidnight(); }

    // For the backend's input handling: a key went down (or repeated).
    void keyPressed(const std::string& key) { keys_.press(key); }
    void clearKeys() { keys_.clear(); }
    // For a backend that held the game in its wait (its overlay was open) for `seconds`:
    // the passes go on at their pace from now, with nothing made up for, a pause of the
    // game's ends as much later as it was held, and a tone after a held one starts now.
    void resumeAfterHold(double seconds);

private:
    void endPass();
    void showFrame(double t);
    // A wait the game makes is no pass: the passes after it keep their pace instead of
    // making up for the time it took.
    void resumePacing();
    // Waits until `deadline`, showing frames as they fall due; with endOnPress, a key
    // pressed during the wait ends it early.
    void waitUntil(double deadline, bool endOnPress);

    Screen screen_;
    KeyBuffer keys_;
    Random random_;
    double nextPass_ = 0.0;
    double nextFrame_ = 0.0;
    double catchUpTo_ = -1.0;  // passes due by then run without waiting
    double toneEnd_ = 0.0;
    double heldSeconds_ = 0.0;  // all the holds so far
    bool everPolled_ = false;
    bool polledSincePaletteChange_ = false;
    bool paced_ = true;
    double speed_ = 1.0;
    bool skipping_ = false;
    double lastInput_ = 0.0;  // when the input was last handled, unpaced
    std::uint64_t framesShown_ = 0;
    const std::function<bool()>* wakeWhen_ = nullptr;  // during a pollKeyOrWake
    std::function<std::string(const std::string&)> keyMeaning_;
};

}  // namespace tarven
