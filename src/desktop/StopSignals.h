#pragma once

namespace tarven {

// SIGINT and SIGTERM end the program at once, with success, from whichever wait the game
// is in: the handlers only note the signal, and the waits are short enough to see it.
void catchStopSignals();
// Whether one of them came.
bool stopRequested();

}  // namespace tarven
