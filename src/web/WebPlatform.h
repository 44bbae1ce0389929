#pragma once
#include "platform/FramebufferPlatform.h"
#include "platform/ProgramExit.h"
#include "web/WebPage.h"

namespace tarven {

// Milliseconds since local midnight: the game's own seed, the timer, read finely enough
// that a new game started from the page never repeats the last one.
std::uint64_t pageSeed();

// The machine in a browser page: the page's canvas, keyboard and speaker, paced by the
// page's clock, which stands still while the page is hidden. Where the desktop program
// would end (Escape in the shop, Space on the banner) it throws ProgramExit: in a page
// the game ends, not the program, and a new one can follow.
class WebPlatform : public FramebufferPlatform {
public:
    explicit WebPlatform(WebPage& page);
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;
    ~WebPlatform() override;

    [[noreturn]] void endProgram() override;

protected:
    double now() override { return page_.now(); }
    void waitForInput(double until) override {
        page_.wait(until);
        if (page_.holdsGame() || page_.replayHeld()) resumeAfterHold(page_.hold());
    }
    void present(const Screen& screen) override { page_.present(screen); }
    void startTone(float frequencyHz, double start, double end) override { page_.schedule({frequencyHz, start, end}); }
    std::uint64_t randomSeed() override;

private:
    WebPage& page_;
};

}  // namespace tarven
