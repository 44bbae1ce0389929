/*
 * Holds back the first Escape in the shop and asks the player instead; asked_ keeps the question
 * standing until the next key or the end of the shop phase answers it.
 */
#include "session/LeaveQuestion.h"

#include "input/KeyTable.h"

namespace tarven {

const std::string& LeaveQuestion::question() {
    static const std::string words = "Leave the game? Esc again: leave, any other key: stay";
    return words;
}

std::string LeaveQuestion::take(std::string key) {
    if (key.empty() || !inShop_ || !ask_) return key;
    if (key != escapeKey()) {
        setAsked({});
        return key;
    }
    if (asking()) {
        setAsked({});
        return key;  // the player said so twice: the game ends
    }
    setAsked(question());
    return {};
}

void LeaveQuestion::entered(const ProgramPhase& phase) {
    inShop_ = phase.phase == Phase::Shop;
    if (!inShop_) setAsked({});
}

void LeaveQuestion::setAsked(const std::string& question) {
    // Ordinary keys in the shop also come through here with an empty line, so only a change is
    // passed on to ask_.
    if (question == asked_) return;
    asked_ = question;
    if (ask_) ask_(question);
}

}  // namespace tarven
