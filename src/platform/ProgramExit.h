#pragma once

namespace tarven {

// Thrown where a backend ends the program (the game's own ends, a closed window, a
// signal, a display that cannot open) and caught by its entry point. Unwinding to there
// lets everything on the way out finish as it goes: a file being written, a thread, the
// window and the sound device. In a page, the entry point offers a new game instead.
struct ProgramExit {
    int status = 0;
};

}  // namespace tarven
