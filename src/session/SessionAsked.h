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

// What a main asks of a game's session, built by the kind of game it is: where its polls
// come from is that kind's alone, so that two sources cannot be asked at once.
// - local: the keys at this machine, merged with the computer's for the sides it plays;
// - replay: a recording's polls, played again instead of the keys;
// - host: this machine runs a game over a link, its player's keys merged with the guest's;
// - guest: this machine replays the host's game over a link, its player's keys sent there;
// - watcher: as a guest, over a link that watches; its keys go nowhere.
// An ask that contradicts its kind (a watcher's players, a watching link as a guest's) is
// refused at once, with std::invalid_argument.
class SessionAsked {
public:
    enum class Kind { Local, Replay, Host, Guest, Watcher };

    // `seed`: the game's random numbers; the computer plays `computer`'s sides at `pace`.
    static SessionAsked local(std::uint64_t seed, std::vector<ComputerSide> computer = {}, Pace pace = Pace::human());
    // The recording's `polls` of a game begun with `seed`; Escape at the machine ends the
    // replay when `escapeEnds`.
    static SessionAsked replay(PollSource& polls, std::uint64_t seed, bool escapeEnds = false);
    static SessionAsked host(net::HostLink& link, std::uint64_t seed);
    // The link's seed is the game's.
    static SessionAsked guest(net::GuestLink& link);
    static SessionAsked watcher(net::GuestLink& link);

    // The machine where this game's players press keys (not a replay's, nor a watcher's):
    // its keys reach the game through `keys` (none: playerBindings()), as PlayerKeys.
    // Without it the machine's keys reach the game as they are.
    SessionAsked& playedAt(FramebufferPlatform& players, const Bindings* keys = nullptr);

    Kind kind() const { return kind_; }
    bool overLink() const { return host_ != nullptr || guest_ != nullptr; }
    std::uint64_t seed() const { return seed_; }
    FramebufferPlatform* players() const { return players_; }
    const Bindings* playersKeys() const { return playersKeys_; }
    const std::vector<ComputerSide>& computer() const { return computer_; }
    Pace computerPace() const { return computerPace_; }
    PollSource* replaying() const { return replay_; }
    bool escapeEndsReplay() const { return escapeEndsReplay_; }
    net::HostLink* hostLink() const { return host_; }
    net::GuestLink* guestLink() const { return guest_; }

    // Where what the game read is recorded, if anywhere.
    RecordingSink* recording = nullptr;
    // The clock of the recording's flushes and of the network's sends.
    SecondsClock clock = steadySeconds;
    // Over a link: what the link is doing, for the player; and lines for the program's log.
    net::StatusLine status = {};
    net::LogLine log = {};
    net::Patience patience = {};
    // Escape in the shop of a game over a link is asked first, with these words over the
    // picture; none: it is not (a watcher's keys end nothing).
    LeaveQuestion::Ask askBeforeLeaving = {};

private:
    SessionAsked(Kind kind, std::uint64_t seed) : kind_(kind), seed_(seed) {}

    Kind kind_;
    std::uint64_t seed_;
    FramebufferPlatform* players_ = nullptr;
    const Bindings* playersKeys_ = nullptr;
    std::vector<ComputerSide> computer_;
    Pace computerPace_ = Pace::human();
    PollSource* replay_ = nullptr;
    bool escapeEndsReplay_ = false;
    net::HostLink* host_ = nullptr;
    net::GuestLink* guest_ = nullptr;
};

// How a session's game ended.
struct GameEnd {
    int status = 0;           // the program's exit status; 0 when the game ended itself
    std::uint64_t polls = 0;  // the polls the game read
    Replayer::End replay = Replayer::End::NotYet;
};

}  // namespace tarven
