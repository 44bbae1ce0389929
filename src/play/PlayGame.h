#pragma once
#include <cstdint>
#include <vector>

#include "computer/ComputerPlatform.h"
#include "core/ProgramObserver.h"
#include "input/Bindings.h"
#include "platform/FramebufferPlatform.h"
#include "recording/Recorder.h"
#include "recording/Replayer.h"

namespace tarven {

// What the wrappers round the machine are to make of a game.
struct GameToPlay {
    // The seed of the game's random numbers: a new one, the host's, or a recording's.
    std::uint64_t seed = 0;
    // Where the game's polls come from instead of the keys: a recording, the host's
    // stream. None: the players (and the computer) play.
    PollSource* replay = nullptr;
    bool escapeEndsReplay = false;  // Escape at the machine ends the replay
    // Where what the game read is recorded, if anywhere.
    RecordingSink* recording = nullptr;
    // The sides the computer plays. In a replay its keys, like the players', never reach
    // the game.
    std::vector<ComputerSide> computer;
    // The machine where this game's players press keys, when they play it (not when they
    // watch): its keys reach the game through the players' bindings, as PlayerKeys.
    FramebufferPlatform* players = nullptr;
    const Bindings* playersKeys = nullptr;  // their bindings; none: playerBindings()
};

struct GameEnd {
    int status = 0;           // the program's exit status; 0 when the game ended itself
    std::uint64_t polls = 0;  // the polls the game read
    Replayer::End replay = Replayer::End::NotYet;
};

// Plays one program on `machine` (a backend, or the network's wrapper round one) and says
// how it ended. Round the machine, inside out: the computer, the replay, the recorder, and
// on top the one SeededPlatform that draws every random number of the game from its seed.
// The computer follows the program through `observer` while it runs, after the caller's
// listeners.
GameEnd playGame(Platform& machine, const GameToPlay& game, ProgramObserver& observer);
GameEnd playGame(Platform& machine, const GameToPlay& game);

}  // namespace tarven
