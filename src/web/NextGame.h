#pragma once
#include <functional>
#include <optional>
#include <string>

#include "computer/ComputerChoice.h"
#include "stream/RoomMessages.h"

namespace tarven {

// A game in a relay's room: one to make, a seat to take or take back, or a room to
// watch. The page names the relay (`server`, "ws://host:port") and keeps the seat.
struct OnlineGame {
    online::Role role = online::Role::Maker;
    std::string server;
    std::string code;   // none for a room to make
    std::string token;  // a seat the page kept: taken back
};

// What the next game is to be: the players the page chose, a recorded game to watch, or
// an online game.
struct NextGame {
    ComputerChoice players;
    std::optional<std::string> recording;
    std::optional<OnlineGame> online;
};

// The games the page asks for, from its menu, its links and its buttons, one at a time:
// the last one asked is the next. While a player's online game is on, a game asked for
// is first asked of the player (the other machine would lose its game).
class NextGameAsks {
public:
    using Question = std::function<void(const std::string&)>;

    // `asked` is told of each game asked for, once the player let it be.
    explicit NextGameAsks(std::function<void()> asked) : asked_(std::move(asked)) {}

    void askForGame(ComputerChoice players);
    void askToWatch(std::string recording);
    void askForOnline(OnlineGame game);
    // From now on a game asked for is asked first, over the picture through `show` (an
    // empty line takes it back). None: the game asked for is the next at once.
    void askBeforeLeaving(Question show);
    static const std::string& leaveQuestion();
    // The question stands, waiting for the player's key.
    bool questionAsked() const { return static_cast<bool>(leaving_); }
    // The player's answer: leave (the game asked for is the next) or stay. The question is
    // taken back either way; true for leave.
    bool answer(bool leave);

    bool gameAsked() const { return gameAsked_; }
    NextGame take();

private:
    // Does what a new game asked for does, once the player said to leave the one on.
    void whenLeft(std::function<void()> then);

    std::function<void()> asked_;
    bool gameAsked_ = false;
    ComputerChoice players_;
    std::optional<std::string> recording_;
    std::optional<OnlineGame> online_;
    Question leaveQuestion_;
    std::function<void()> leaving_;  // what the game asked for does, while that is asked
};

}  // namespace tarven
