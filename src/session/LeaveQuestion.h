#pragma once
#include <functional>
#include <string>

#include "core/ProgramObserver.h"
#include "model/Phase.h"

namespace tarven {

// Escape in the shop ends the game, and in an online game the other player's with it: the
// session asks first, over the picture as the menu does, while the game goes on (it is
// never held: the other machine would wait on this one). Escape again leaves; any other
// key takes the question back, and is the game's as ever. Anywhere but the shop Escape is
// the game's as it stands.
//
// The session hands it every key its machine reads; it follows the program to know the
// phase on screen.
class LeaveQuestion final : public ProgramListener {
public:
    // What is asked over the picture; an empty line takes it back. None: nothing is asked
    // (a watcher, whose keys end nothing).
    using Ask = std::function<void(const std::string&)>;
    explicit LeaveQuestion(Ask ask) : ask_(std::move(ask)) {}

    // The key the machine read, as the game is to have it ("" for none).
    std::string take(std::string key);
    void entered(const ProgramPhase& phase) override;

    bool asking() const { return !asked_.empty(); }
    static const std::string& question();

private:
    void setAsked(const std::string& question);

    Ask ask_;
    bool inShop_ = false;
    std::string asked_;
};

}  // namespace tarven
