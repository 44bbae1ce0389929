#pragma once
#include <cstdint>
#include <vector>

#include "computer/ComputerPlayers.h"
#include "input/Bindings.h"
#include "netplay/NetLink.h"
#include "platform/FramebufferPlatform.h"
#include "platform/SteadyClock.h"
#include "recording/Recorder.h"
#include "recording/Replayer.h"
#include "session/LeaveQuestion.h"

namespace tarven {

// What a main asks of a game's session. Where its polls come from is one of: the players
// at this machine (and the computer's seats), a replay, the host's link (a guest, or a
// watcher), or both the players here and the guest's link (the host).
struct SessionAsked {
    // The seed of the game's random numbers: a new one, the host's, or a recording's.
    std::uint64_t seed = 0;
    // The machine where this game's players press keys, when they play it (not when they
    // watch): its keys reach the game through the players' bindings, as PlayerKeys.
    FramebufferPlatform* players = nullptr;
    const Bindings* playersKeys = nullptr;  // their bindings; none: playerBindings()
    // The sides the computer plays, in a game played at this machine alone.
    std::vector<ComputerSide> computer;
    Pace computerPace = Pace::human();
    // A recording's polls, played again instead of the keys.
    PollSource* replay = nullptr;
    bool escapeEndsReplay = false;  // Escape at the machine ends the replay
    // Where what the game read is recorded, if anywhere.
    RecordingSink* recording = nullptr;
    // The clock of the recording's flushes and of the network's sends.
    SecondsClock clock = steadySeconds;

    // A game over a link: this machine runs it (the host) or replays the host's (a guest, a
    // watcher when the link watches). One at most, and then no replay and no computer.
    net::HostLink* host = nullptr;
    net::GuestLink* guest = nullptr;
    // The machine's frames, when they are at hand (the machine itself, a backend): the host
    // sends what the game read as frames are shown and wakes for the guest's keys between
    // them, and the guest plays at the host's pace. None: sends every 50 ms.
    FramebufferPlatform* frames = nullptr;
    // What the link is doing, for the player; and lines for the program's log.
    net::StatusLine status = {};
    net::LogLine log = {};
    net::Patience patience = {};
    // Escape in the shop of a game over a link is asked first, with these words over the
    // picture; none: it is not (a watcher's keys end nothing).
    LeaveQuestion::Ask askBeforeLeaving = {};
};

// How a session's game ended.
struct GameEnd {
    int status = 0;           // the program's exit status; 0 when the game ended itself
    std::uint64_t polls = 0;  // the polls the game read
    Replayer::End replay = Replayer::End::NotYet;
};

}  // namespace tarven
