/*
 * Wires a byte-driven keyboard to the checked machine, runs one program on it and gathers what the
 * run left behind.
 */
#include "KeyRun.h"

#include "Invariants.h"
#include "KeyDriver.h"

namespace tarven::fuzz {

KeyRunResult runKeyStream(const std::uint8_t* data, std::size_t size, std::uint64_t seed) {
    CheckedPlatform platform(seed);
    platform.machine().recordTones(false);
    KeyDriver driver(platform.machine(), data, size);
    platform.beforeCall = [&driver](PlatformCall which) { driver.beforeCall(which); };
    KeyRunResult result;
    ProgramObserver observer;
    // Without this the platform gets no started() call, its state pointer stays null and only call
    // arguments are checked.
    observer.add(platform);
    result.end = runHeadless(platform, observer);
    result.bannerShown = platform.bannerShown();
    result.polls = platform.machine().polls();
    result.calls = platform.calls();
    result.shots = platform.shots();
    result.finalState = platform.finalState();
    return result;
}

}  // namespace tarven::fuzz
