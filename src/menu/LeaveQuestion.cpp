#include "menu/LeaveQuestion.h"

#include <utility>

#include "input/KeyTable.h"

namespace tarven {

LeaveQuestion::LeaveQuestion(Platform& inner, Ask ask) : ForwardingPlatform(inner), ask_(std::move(ask)) {}
LeaveQuestion::LeaveQuestion(ForwardingPlatform& inner, Ask ask) : ForwardingPlatform(inner), ask_(std::move(ask)) {}

const std::string& LeaveQuestion::question() {
    static const std::string words = "Leave the game? Esc again: leave, any other key: stay";
    return words;
}

const std::string& LeaveQuestion::newGameQuestion() {
    static const std::string words = "Leave the game for a new one? Enter: leave, any other key: stay";
    return words;
}

void LeaveQuestion::askToLeave(std::function<void()> leave) {
    if (!ask_) return leave();
    leave_ = std::move(leave);
    setAsked(newGameQuestion());
}

std::string LeaveQuestion::pollKey() {
    std::string key = ForwardingPlatform::pollKey();
    if (key.empty()) return key;
    if (leave_) {
        const std::function<void()> leave = std::exchange(leave_, nullptr);
        setAsked({});
        if (key != "\r") return key;
        leave();
        return {};
    }
    if (!inShop_ || !ask_) return key;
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
    if (!inShop_ && !leave_) setAsked({});
}

void LeaveQuestion::setAsked(const std::string& question) {
    if (question == asked_) return;
    asked_ = question;
    if (ask_) ask_(question);
}

}  // namespace tarven
