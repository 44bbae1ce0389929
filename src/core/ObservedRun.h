#pragma once
#include <optional>
#include <string>

#include "core/ProgramObserver.h"
#include "model/GameState.h"
#include "model/Phase.h"
#include "platform/ForwardingPlatform.h"

namespace tarven {

// What runProgram tells its observer, kept apart so that the program reads as the rules.

// Tells the observer that the program started, and, however it ends, that it ended.
class Observed {
public:
    Observed(ProgramObserver& observer, const GameState& state) : observer_(observer) { observer_.started(state); }
    ~Observed() { observer_.ended(); }
    Observed(const Observed&) = delete;
    Observed& operator=(const Observed&) = delete;

private:
    ProgramObserver& observer_;
};

// The phase the program is in, told to the observer at every change.
class StatedPhase {
public:
    explicit StatedPhase(ProgramObserver& observer) : observer_(observer) {}
    // Going on from a program that had entered `enteredBefore` phases.
    StatedPhase(ProgramObserver& observer, unsigned long enteredBefore) : observer_(observer) {
        phase_.entered = enteredBefore;
    }

    void enter(Phase phase, std::optional<Side> side = std::nullopt) {
        phase_ = {phase, side, phase_.entered + 1};
        observer_.entered(phase_);
    }

private:
    ProgramObserver& observer_;
    ProgramPhase phase_;
};

// Shows the observer every key poll before the machine has it. Only a program with
// listeners goes through it.
class ObservedPolls final : public ForwardingPlatform {
public:
    ObservedPolls(Platform& inner, const GameState& state, ProgramObserver& observer)
        : ForwardingPlatform(inner), state_(state), observer_(observer) {}

    std::string pollKey() override {
        observer_.polling(state_);
        return ForwardingPlatform::pollKey();
    }

private:
    const GameState& state_;
    ProgramObserver& observer_;
};

}  // namespace tarven
