#include "desktop/StopSignals.h"

#include <csignal>

namespace tarven {

namespace {

volatile std::sig_atomic_t stopSignalled = 0;

extern "C" void noteStop(int) { stopSignalled = 1; }

}  // namespace

void catchStopSignals() {
    // SDL's own handlers would only queue a quit event, which waits until the game polls.
    std::signal(SIGINT, noteStop);
    std::signal(SIGTERM, noteStop);
}

bool stopRequested() { return stopSignalled != 0; }

}  // namespace tarven
