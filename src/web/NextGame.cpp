/*
 * Holds the next game asked for until take() collects it. Each ask wraps its changes in a closure,
 * which whenLeft() runs at once or, where a question is set, keeps until answer(true). A game the
 * player declines thus changes nothing, and a later ask replaces the one waiting.
 */
#include "web/NextGame.h"

#include <utility>

namespace tarven {

NextGame NextGameAsks::take() {
    gameAsked_ = false;
    NextGame next{players_, std::move(recording_), std::move(online_)};
    // A moved-from optional still holds a value: without the resets the next take would give a
    // hollow recording or online game.
    recording_.reset();
    online_.reset();
    return next;
}

const std::string& NextGameAsks::leaveQuestion() {
    static const std::string words = "Leave the game for a new one? Enter: leave, any other key: stay";
    return words;
}

void NextGameAsks::askBeforeLeaving(Question show) {
    // Taken back through the old `show`, before it is replaced; the game waiting is dropped.
    if (leaving_ && leaveQuestion_) leaveQuestion_({});
    leaving_ = nullptr;
    leaveQuestion_ = std::move(show);
}

bool NextGameAsks::answer(bool leave) {
    // Emptied before `then` runs, so that questionAsked() is already false when asked_ is called.
    const std::function<void()> then = std::exchange(leaving_, nullptr);
    if (leaveQuestion_) leaveQuestion_({});
    if (leave && then) then();
    return leave;
}

void NextGameAsks::whenLeft(std::function<void()> then) {
    if (!leaveQuestion_) return then();
    leaving_ = std::move(then);
    leaveQuestion_(leaveQuestion());
}

void NextGameAsks::askForGame(ComputerChoice players) {
    whenLeft([this, players] {
        players_ = players;
        recording_.reset();
        online_.reset();
        gameAsked_ = true;
        asked_();
    });
}

void NextGameAsks::askToWatch(std::string recording) {
    whenLeft([this, recording = std::move(recording)] {
        recording_ = recording;
        online_.reset();
        gameAsked_ = true;
        asked_();
    });
}

void NextGameAsks::askForOnline(OnlineGame game) {
    whenLeft([this, game = std::move(game)] {
        recording_.reset();
        online_ = game;
        gameAsked_ = true;
        asked_();
    });
}

}  // namespace tarven
