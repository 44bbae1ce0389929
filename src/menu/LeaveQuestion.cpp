/*
 * Sits between the platform and the game and holds back the first Escape in the shop until a
 * second confirms it. The question stands until another key comes or the shop is left.
 */
#include "menu/LeaveQuestion.h"

#include "input/KeyTable.h"

namespace tarven {

LeaveQuestion::LeaveQuestion(Platform& inner, Ask ask) : ForwardingPlatform(inner), ask_(std::move(ask)) {}
LeaveQuestion::LeaveQuestion(ForwardingPlatform& inner, Ask ask) : ForwardingPlatform(inner), ask_(std::move(ask)) {}

const std::string& LeaveQuestion::question() {
    static const std::string words = "Leave the game? Esc again: leave, any other key: stay";
    return words;
}

std::string LeaveQuestion::pollKey() {
    std::string key = ForwardingPlatform::pollKey();
    if (key.empty() || !inShop_ || !ask_) return key;
    // The key that withdraws the question still reaches the game, so the player's move is not
    // lost.
    if (key != escapeKey()) {
        setAsked({});
        return key;
    }
    if (asking()) {
        setAsked({});
        return key;  // the player said so twice: the game ends
    }
    // The first Escape is swallowed here: the game gets an empty key.
    setAsked(question());
    return {};
}

void LeaveQuestion::entered(const ProgramPhase& phase) {
    inShop_ = phase.phase == Phase::Shop;
    if (!inShop_) setAsked({});
}

void LeaveQuestion::setAsked(const std::string& question) {
    if (question == asked_) return;
    asked_ = question;
    if (ask_) ask_(question);
}

}  // namespace tarven
