#include "session/GameSession.h"

#include <exception>

#include "platform/ProgramExit.h"

namespace tarven {

namespace {

// What the link says goes to the player, or nowhere.
net::StatusLine statusOf(const SessionAsked& asked) {
    if (asked.status) return asked.status;
    return [](const net::Status&) {};
}

std::optional<LeaveQuestion> leaveQuestionFor(const SessionAsked& asked) {
    if (!asked.host && !asked.guest) return std::nullopt;
    return LeaveQuestion(asked.askBeforeLeaving);
}

}  // namespace

GameSession::GameSession(Platform& machine, const SessionAsked& asked, ProgramObserver& observer)
    : seed_(asked.seed),
      leaving_(leaveQuestionFor(asked)),
      machine_(machine, asked.frames, leaving_ ? &*leaving_ : nullptr) {
    if (leaving_) listens_.emplace_back(observer, *leaving_);
    if (asked.players) {
        keys_.emplace(*asked.players, asked.playersKeys ? *asked.playersKeys : playerBindings());
        listens_.emplace_back(observer, *keys_);
    }
    if (asked.host) {
        link_ = std::make_unique<net::HostStage>(machine_, *asked.host, statusOf(asked), asked.log, asked.patience,
                                                 asked.clock);
    } else if (asked.guest) {
        link_ = std::make_unique<net::GuestStage>(machine_, *asked.guest, statusOf(asked), asked.log, asked.patience);
    } else if (asked.replay) {
        replay_.emplace(*asked.replay, asked.escapeEndsReplay);
    } else if (!asked.computer.empty()) {
        computer_.emplace(asked.computer, asked.seed, asked.computerPace);
        listens_.emplace_back(observer, *computer_);
    }
    if (link_) listens_.emplace_back(observer, *link_);
    if (asked.recording) recorder_.emplace(asked.seed, *asked.recording, asked.clock);
}

GameSession::~GameSession() = default;

std::string GameSession::pollKey() {
    std::string key = keyOfThisPoll();
    if (recorder_) recorder_->read(key);
    ++polls_;
    return key;
}

std::string GameSession::keyOfThisPoll() {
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
    random_.seed(seed_);
}

void GameSession::endProgram() {
    if (recorder_) recorder_->finish();
    if (link_) link_->finish();
    machine_.platform().endProgram();
    std::terminate();  // not reached: the compiler does not carry [[noreturn]] through a virtual call
}

GameEnd playSession(Platform& machine, const SessionAsked& asked, ProgramObserver& observer) {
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

GameEnd playSession(Platform& machine, const SessionAsked& asked) {
    ProgramObserver observer;
    return playSession(machine, asked, observer);
}

}  // namespace tarven
