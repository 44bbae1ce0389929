#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "computer/ComputerChoice.h"
#include "core/ProgramObserver.h"

namespace tarven {

// What the player must know of the game on screen that its picture does not show, in
// words: for the window's title (the page's), and the part that matters most over the
// picture too, which the machine draws there as it draws the menu, never into the game.
struct StatusWords {
    // Who plays, when the computer does: "the computer plays Green, normal". Empty: people.
    std::string players;
    // What goes on: "playing with 10.0.0.2:7436", "replay 1:23 of 4:56", "Space ends the
    // game". Empty: nothing to tell.
    std::string state;
    // What of the state goes over the picture: what holds the game up or ends it, a
    // replay's progress, the banner's way out. Empty: nothing.
    std::string notice;
    bool operator==(const StatusWords&) const = default;
};

// "the computer plays Yellow, hard", "the computer plays both sides, easy"; empty for
// two people.
std::string computerPlays(const ComputerChoice& players);

// Follows one game and says what StatusWords say of it whenever that changes: the
// computer's sides, what the network's connection does (as the network's machines tell
// it), how far a recorded game being watched has come, in the game's own time, and on
// the banner the key that ends the game (not in a replay, where the keys are not the
// game's).
class GameStatus final : public ProgramListener {
public:
    using Shown = std::function<void(const StatusWords&)>;
    explicit GameStatus(Shown shown) : shown_(std::move(shown)) {}

    void setPlayers(const ComputerChoice& players);
    // The game is a replay of a recording of `polls` polls.
    void followReplay(std::uint64_t polls);
    // The game is a replay that says itself where it is: "replay 1:23 of 4:56, 4x".
    void showReplay(const std::string& words);
    // What the connection does; `holdsGame` when the game does not go on as usual
    // meanwhile (nobody has joined yet, the link is quiet, the game had to stop).
    void setConnection(const std::string& line, bool holdsGame);
    // A question the machine asks the player ("Leave the game? …"), first over the picture
    // until it is answered; empty: none.
    void ask(const std::string& question);

    const StatusWords& words() const { return words_; }

    void entered(const ProgramPhase& phase) override;
    void polling(const GameState& state) override;

private:
    void update();

    Shown shown_;
    StatusWords words_;
    std::string connection_;
    std::string question_;
    bool connectionHolds_ = false;
    bool onBanner_ = false;
    bool replay_ = false;
    std::uint64_t replayPolls_ = 0;
    std::string replayWords_;
    std::uint64_t polled_ = 0;
    std::string players_;
};

}  // namespace tarven
