#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "headless/HeadlessMachine.h"
#include "platform/ForwardingPlatform.h"

namespace tarven::test {

namespace detail {
// Constructed before the forwarding base that is handed a reference to it.
struct OwnsHeadlessMachine {
    explicit OwnsHeadlessMachine(std::uint64_t seed) : machine(seed) {}
    HeadlessMachine machine;
};
}  // namespace detail

// The headless machine as the tests drive it: every call the game makes is told to onCall
// on its way in, and the machine's own controls are at hand on the wrapper.
class HeadlessPlatform : private detail::OwnsHeadlessMachine, public ForwardingPlatform {
public:
    explicit HeadlessPlatform(std::uint64_t seed = 1)
        : detail::OwnsHeadlessMachine(seed), ForwardingPlatform(machine) {}
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    // Called at the start of every operation the game calls.
    std::function<void(PlatformCall)> onCall;

    void press(const std::string& key) { machine.press(key); }
    void pressAfter(double seconds, const std::string& key) { machine.pressAfter(seconds, key); }
    void typeKeys(const std::vector<std::string>& keys) { machine.typeKeys(keys); }
    void typeText(const std::string& text) { machine.typeText(text); }
    std::size_t scriptLeft() const { return machine.scriptLeft(); }
    void endWhenScriptDone(bool on) { machine.endWhenScriptDone(on); }
    std::function<void(const Screen&)>& onFrame = machine.onFrame;
    const std::vector<ToneRecord>& tones() const { return machine.tones(); }
    void recordTones(bool on) { machine.recordTones(on); }
    double clock() const { return machine.clock(); }
    std::uint64_t framesShown() const { return machine.framesShown(); }
    std::uint64_t polls() const { return machine.polls(); }
    std::uint64_t sleeps() const { return machine.sleeps(); }
    bool ended() const { return machine.ended(); }
    const Screen& screen() const { return machine.screen(); }
    const KeyBuffer& keyBuffer() const { return machine.keyBuffer(); }
    // The machine itself, where a game's players press their keys (SessionAsked::playedAt).
    FramebufferPlatform& keyboard() { return machine; }

protected:
    void called(PlatformCall which) override {
        if (onCall) onCall(which);
    }
};

}  // namespace tarven::test
