#pragma once
#include "model/GameState.h"
#include "model/Phase.h"

namespace tarven {

// Follows a running program from outside: a computer player, the network's digests, the
// fuzzer's checks, a test. Every call comes from runProgram on the program's thread. A
// listener reads what it is shown and never writes it. It sits with the model, not the
// program, so that whoever follows a game (a recording, network play) need not link the
// program.
class ProgramListener {
public:
    virtual ~ProgramListener() = default;

    // The program's one state, holding its starting values. It stays where it is, and
    // changes as the program runs, until ended().
    virtual void started(const GameState&) {}
    // The program enters a phase; `entered` counts up by one each time.
    virtual void entered(const ProgramPhase&) {}
    // The game polls a key, and the machine has not had the poll yet: the state as the
    // poll finds it. A key pressed here is read by this poll.
    virtual void polling(const GameState&) {}
    // The program has ended, however it ended: by its own end, a closed window, a fault.
    // The state is still there during this call, and gone after it.
    virtual void ended() {}

protected:
    ProgramListener() = default;
    ProgramListener(const ProgramListener&) = default;
    ProgramListener& operator=(const ProgramListener&) = default;
};

}  // namespace tarven
