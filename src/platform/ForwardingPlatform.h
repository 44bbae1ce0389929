#pragma once
#include <string>

#include "platform/Platform.h"
#include "platform/PlatformCall.h"

namespace tarven {

// The base of a machine that wraps another to watch the calls made of it: the program's
// poll hook for its observer, the tests' call log, the fuzzer's invariant checker. It
// hands each call on to the machine inside, after telling called(); a wrapper overrides
// only the calls it changes or watches. What a game reads is decided by its session
// (session/GameSession.h), not by wrappers.
class ForwardingPlatform : public Platform {
public:
    explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}
    // A wrapper round another wrapper wraps it: without this, the copy constructor would be
    // the better match, and the machine in the middle would be left out.
    explicit ForwardingPlatform(ForwardingPlatform& inner) : inner_(inner) {}
    ForwardingPlatform(const ForwardingPlatform&) = delete;
    ForwardingPlatform& operator=(const ForwardingPlatform&) = delete;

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
    Platform& inner() const { return inner_; }
    // At the start of every call, before it is handed on.
    virtual void called(PlatformCall) {}

private:
    Platform& inner_;
};

}  // namespace tarven
