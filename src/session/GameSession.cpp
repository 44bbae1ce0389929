/*
 * Builds the stages a session needs from what was asked, then answers the program's calls through
 * them. A poll takes its key from the link stage where there is one, else from the machine, whose
 * key a replay or the computer's players may replace; the recorder notes the result. Tones and
 * pauses also go through the link stage. A ProgramExit ends the run, and played() turns it into
 * the GameEnd.
 */
#include "session/GameSession.h"

#include <exception>

#include "platform/ProgramExit.h"

namespace tarven {

namespace {

// What the link says goes to the player, or nowhere.
net::StatusLine statusOf(const SessionAsked& asked) {
    // The link stages call their status line without checking it, so they are given one that does
    // nothing rather than an empty one.
    if (asked.status) return asked.status;
    return [](const net::Status&) {};
}

std::optional<LeaveQuestion> leaveQuestionFor(const SessionAsked& asked) {
    if (!asked.overLink()) return std::nullopt;
    return LeaveQuestion(asked.askBeforeLeaving);
}

}  // namespace

// The machine is handed a pointer to the leave question, so leaving_ has to stay declared before
// machine_ in the class: members are built in that order.
GameSession::GameSession(Platform& machine, FramebufferPlatform* frames, const SessionAsked& asked,
                         ProgramObserver& observer)
    : seed_(asked.seed()), leaving_(leaveQuestionFor(asked)), machine_(machine, frames, leaving_ ? &*leaving_ : nullptr) {
    if (leaving_) listens_.emplace_back(observer, *leaving_);
    if (asked.players()) {
        keys_.emplace(*asked.players(), asked.playersKeys() ? *asked.playersKeys() : playerBindings());
        listens_.emplace_back(observer, *keys_);
    }
    switch (asked.kind()) {
        case SessionAsked::Kind::Host:
            link_ = std::make_unique<net::HostStage>(machine_, *asked.hostLink(), statusOf(asked), asked.log,
                                                     asked.patience, asked.clock);
            break;
        case SessionAsked::Kind::Guest:
        case SessionAsked::Kind::Watcher:
            link_ = std::make_unique<net::GuestStage>(machine_, *asked.guestLink(), statusOf(asked), asked.log,
                                                      asked.patience);
            break;
        case SessionAsked::Kind::Replay: replay_.emplace(*asked.replaying(), asked.escapeEndsReplay()); break;
        case SessionAsked::Kind::Local:
            if (!asked.computer().empty()) {
                computer_.emplace(asked.computer(), asked.seed(), asked.computerPace());
                listens_.emplace_back(observer, *computer_);
            }
            break;
    }
    // The link listens after the leave question and the players' keys. listens_ is the class's
    // last member, so these entries are destroyed before the stages they refer to.
    if (link_) listens_.emplace_back(observer, *link_);
    if (asked.recording) recorder_.emplace(asked.seed(), *asked.recording, asked.clock);
}

GameSession::~GameSession() = default;

std::string GameSession::pollKey() {
    std::string key = keyOfThisPoll();
    // Recorded and counted only once there is a key or an empty poll to hand on: a poll that ends
    // the program by an exception does neither.
    if (recorder_) recorder_->read(key);
    ++polls_;
    return key;
}

std::string GameSession::keyOfThisPoll() {
    // A link stage makes its own pass of the machine, so one here as well would take keys away
    // from it.
    if (link_) return link_->poll();
    std::string pressed = machine_.pass();
    if (replay_) {
        std::optional<std::string> recorded = replay_->poll(pressed);
        // The replay is over, not the game: the recording, if any, is left without an end.
        if (!recorded) machine_.platform().endProgram();
        return std::move(*recorded);
    }
    if (computer_) return computer_->take(std::move(pressed));
    return pressed;
}

void GameSession::setPaletteEntry(int index, int colourValue) {
    // Told before the entry changes, because a guest's stage sets here whether the machine keeps
    // its pace for the change.
    if (link_) link_->paletteChanging();
    machine_.platform().setPaletteEntry(index, colourValue);
}

void GameSession::playTone(float frequencyHz, float ticks) {
    if (link_) {
        link_->playTone(frequencyHz, ticks);
    } else {
        machine_.platform().playTone(frequencyHz, ticks);
    }
}

void GameSession::pauseOrKey(int seconds) {
    if (link_) {
        link_->pauseOrKey(seconds);
    } else {
        machine_.platform().pauseOrKey(seconds);
    }
}

void GameSession::seedRandom() {
    machine_.platform().seedRandom();
    // The game's numbers come from random_, not the platform, so the same seed gives the same
    // numbers again in a replay or on the other machine.
    random_.seed(seed_);
}

void GameSession::endProgram() {
    // The recording's end and the link's last polls have to go out first, since nothing after the
    // platform's endProgram runs.
    if (recorder_) recorder_->finish();
    if (link_) link_->finish();
    machine_.platform().endProgram();
    std::terminate();  // not reached: the compiler does not carry [[noreturn]] through a virtual call
}

namespace {

template <typename Machine>
GameEnd played(Machine& machine, const SessionAsked& asked, ProgramObserver& observer) {
    // Made outside the try block, so that the session outlives the exception and its poll count
    // and replay end can still be read.
    GameSession session(machine, asked, observer);
    GameEnd end;
    try {
        runProgram(session, observer);
    } catch (const ProgramExit& exit) {
        end.status = exit.status;
    }
    end.polls = session.polls();
    end.replay = session.replayEnd();
    return end;
}

}  // namespace

GameEnd playSession(FramebufferPlatform& machine, const SessionAsked& asked, ProgramObserver& observer) {
    return played(machine, asked, observer);
}

GameEnd playSession(Platform& machine, const SessionAsked& asked, ProgramObserver& observer) {
    return played(machine, asked, observer);
}

GameEnd playSession(FramebufferPlatform& machine, const SessionAsked& asked) {
    // The session's own stages need an observer to listen to even when the caller has no
    // listeners.
    ProgramObserver observer;
    return playSession(machine, asked, observer);
}

GameEnd playSession(Platform& machine, const SessionAsked& asked) {
    ProgramObserver observer;
    return playSession(machine, asked, observer);
}

}  // namespace tarven
