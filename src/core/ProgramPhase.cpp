/*
 * Holds one phase watcher per thread and calls it only when a StatedPhase is made and when it
 * goes.
 */
#include "core/ProgramPhase.h"

namespace tarven {

namespace {

thread_local PhaseWatcher currentWatcher = nullptr;
thread_local void* currentContext = nullptr;

}  // namespace

void setPhaseWatcher(PhaseWatcher watcher, void* context) {
    currentWatcher = watcher;
    currentContext = watcher ? context : nullptr;
}

// The watcher gets the address of phase_, so it sees later enter() calls by reading, without being
// called again.
StatedPhase::StatedPhase(const GameState& state) : watcher_(currentWatcher), context_(currentContext) {
    if (watcher_) watcher_(&state, &phase_, context_);
}

StatedPhase::~StatedPhase() {
    if (watcher_) watcher_(nullptr, nullptr, context_);
}

}  // namespace tarven
