/*
 * Holds one watcher per thread and calls it when a WatchedGameState is made and again, with
 * nullptr, when it goes.
 */
#include "core/GameStateWatch.h"

namespace tarven {

namespace {

thread_local GameStateWatcher currentWatcher = nullptr;
thread_local void* currentContext = nullptr;

}  // namespace

void setGameStateWatcher(GameStateWatcher watcher, void* context) {
    currentWatcher = watcher;
    currentContext = watcher ? context : nullptr;
}

// The watcher and its context are copied, so the destructor withdraws the state from the same
// watcher even if another was set since.
WatchedGameState::WatchedGameState(const GameState& state) : watcher_(currentWatcher), context_(currentContext) {
    if (watcher_) watcher_(&state, context_);
}

WatchedGameState::~WatchedGameState() {
    if (watcher_) watcher_(nullptr, context_);
}

}  // namespace tarven
