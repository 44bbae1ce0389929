#pragma once
#include <vector>

#include "model/GameState.h"
#include "model/Phase.h"
#include "model/ProgramListener.h"
#include "platform/Platform.h"

namespace tarven {

// The listeners of one program, told in the order they were added. They are added before
// the program starts and stay until it has ended; none may be added or removed while it
// runs. With none, runProgram does what it does without an observer.
class ProgramObserver final : public ProgramListener {
public:
    ProgramObserver() = default;
    ProgramObserver(const ProgramObserver&) = delete;
    ProgramObserver& operator=(const ProgramObserver&) = delete;

    void add(ProgramListener& listener);
    void remove(ProgramListener& listener);
    bool empty() const { return listeners_.empty(); }

    void started(const GameState& state) override;
    void entered(const ProgramPhase& phase) override;
    void polling(const GameState& state) override;
    void ended() override;

    // A listener added for the lifetime of this object, so that it is gone from the
    // observer before it is destroyed, whatever way out the program took.
    class Listening {
    public:
        Listening(ProgramObserver& observer, ProgramListener& listener) : observer_(observer), listener_(listener) {
            observer_.add(listener_);
        }
        ~Listening() { observer_.remove(listener_); }
        Listening(const Listening&) = delete;
        Listening& operator=(const Listening&) = delete;

    private:
        ProgramObserver& observer_;
        ProgramListener& listener_;
    };

private:
    std::vector<ProgramListener*> listeners_;
};

// The program, followed by the observer's listeners. runProgram(platform) is this with an
// observer of none.
[[noreturn]] void runProgram(Platform& platform, ProgramObserver& observer);

// Where a program can be taken up again: as it entered a shop visit, a side's placement
// or a side's aim, with the state it had then. The program's loops keep nothing else
// between those points, so one taken up there on a machine whose screen and random
// numbers are as they were then goes on as the first would have.
struct ProgramResume {
    GameState state;
    ProgramPhase phase;
};
bool canResumeAt(const ProgramPhase& phase);
// The program from `from` on, followed by the observer's listeners; the machine's display
// is already open. The observer is told it started, with the state as it was there.
[[noreturn]] void resumeProgram(Platform& platform, ProgramObserver& observer, const ProgramResume& from);

}  // namespace tarven
