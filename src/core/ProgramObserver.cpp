#include "core/ProgramObserver.h"

#include <algorithm>

namespace tarven {

void ProgramObserver::add(ProgramListener& listener) { listeners_.push_back(&listener); }

void ProgramObserver::remove(ProgramListener& listener) {
    // The last one added goes first, so that one added twice is removed one at a time.
    const auto found = std::find(listeners_.rbegin(), listeners_.rend(), &listener);
    if (found != listeners_.rend()) listeners_.erase(std::next(found).base());
}

void ProgramObserver::started(const GameState& state) {
    for (ProgramListener* listener : listeners_) listener->started(state);
}

void ProgramObserver::entered(const ProgramPhase& phase) {
    for (ProgramListener* listener : listeners_) listener->entered(phase);
}

void ProgramObserver::polling(const GameState& state) {
    for (ProgramListener* listener : listeners_) listener->polling(state);
}

void ProgramObserver::ended() {
    for (ProgramListener* listener : listeners_) listener->ended();
}

}  // namespace tarven
