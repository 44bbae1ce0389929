#pragma once
#include "model/GameState.h"

namespace tarven {

// For tools that check the game from outside while it runs (the fuzzer, the soak, tests):
// runProgram shows its one GameState to the watcher, if one is set, as soon as the state
// holds its starting values, and withdraws it (nullptr) when the program ends, however it
// ends. Unset, it costs one test when the program starts and one when it ends.
using GameStateWatcher = void (*)(const GameState* state, void* context);

// Sets the watcher, or clears it with nullptr, for programs started afterwards on this
// thread.
void setGameStateWatcher(GameStateWatcher watcher, void* context);

// Shows `state` to the watcher for the lifetime of this object.
class WatchedGameState {
public:
    explicit WatchedGameState(const GameState& state);
    ~WatchedGameState();
    WatchedGameState(const WatchedGameState&) = delete;
    WatchedGameState& operator=(const WatchedGameState&) = delete;

private:
    GameStateWatcher watcher_;
    void* context_;
};

}  // namespace tarven
