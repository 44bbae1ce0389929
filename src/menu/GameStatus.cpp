/*
 * Turns what happens to one game into a single StatusWords and passes it to the callback whenever
 * the words differ from the last ones. The setters and entered store what they are told and call
 * update, which rebuilds all the words from the stored fields; polling counts passes and calls it
 * only when a replay's clock moves on a second.
 */
#include "menu/GameStatus.h"

#include <optional>

#include "input/Bindings.h"
#include "menu/KeptGameList.h"
#include "platform/FramebufferPlatform.h"

namespace tarven {

namespace {

// The keyboard's key that ends the game on the banner, in words: Space, unless the
// settings bound another.
std::optional<std::string> bannerKey() {
    // The wanted command has no side, so a key bound to Yellow or Green alone does not match; a
    // pad's button drops out by its key of two characters.
    const Command wanted{std::nullopt, Action::Continue};
    for (const Binding& binding : playerBindings().all()) {
        if (binding.phase != Phase::Banner || binding.command != wanted || binding.key.size() != 1) continue;
        const char key = binding.key[0];
        if (key == ' ') return "Space";
        if (key == '\r') return "Enter";
        if (key == '\t') return "Tab";
        if (key >= 'a' && key <= 'z') return std::string(1, static_cast<char>(key - 'a' + 'A'));
        return binding.key;
    }
    return std::nullopt;
}

// The whole seconds of game time `polls` passes take, as playLength rounds them.
std::uint64_t secondsOf(std::uint64_t polls) {
    // Adding 0.5 before the cut rounds half up: at 250 passes a second, 124 polls give 0 and 125
    // give 1.
    return static_cast<std::uint64_t>(static_cast<double>(polls) / kPassesPerSecond + 0.5);
}

// The separator goes only between parts that have text, so a missing question or connection leaves
// no stray semicolon.
void add(std::string& to, const std::string& part) {
    if (part.empty()) return;
    if (!to.empty()) to += "; ";
    to += part;
}

}  // namespace

std::string computerPlays(const ComputerChoice& players) {
    const char* sides = nullptr;
    switch (players.sides) {
        case ComputerSides::None: return "";
        case ComputerSides::Yellow: sides = "Yellow"; break;
        case ComputerSides::Green: sides = "Green"; break;
        case ComputerSides::Both: sides = "both sides"; break;
    }
    return std::string("the computer plays ") + sides + ", " + std::string(nameOf(players.strength));
}

void GameStatus::setPlayers(const ComputerChoice& players) {
    players_ = computerPlays(players);
    update();
}

void GameStatus::followReplay(std::uint64_t polls) {
    replay_ = true;
    replayPolls_ = polls;
    update();
}

void GameStatus::showReplay(const std::string& words) {
    replay_ = true;
    replayWords_ = words;
    update();
}

void GameStatus::setConnection(const std::string& line, bool holdsGame) {
    connection_ = line;
    connectionHolds_ = holdsGame;
    update();
}

void GameStatus::ask(const std::string& question) {
    question_ = question;
    update();
}

void GameStatus::entered(const ProgramPhase& phase) {
    onBanner_ = phase.phase == Phase::Banner;
    update();
}

void GameStatus::polling(const GameState&) {
    // Counted before the comparison below, so polled_ - 1 cannot wrap below zero.
    ++polled_;
    // Told again only when the second shown changes: 250 polls a second.
    if (replay_ && replayWords_.empty() && secondsOf(polled_) != secondsOf(polled_ - 1)) update();
}

void GameStatus::update() {
    StatusWords words;
    words.players = players_;
    // Added before the rest, so a question leads both the state and the notice.
    add(words.state, question_);
    add(words.notice, question_);
    add(words.state, connection_);
    if (connectionHolds_) add(words.notice, connection_);
    if (replay_) {
        const std::string progress =
            replayWords_.empty() ? "replay " + playLength(polled_) + " of " + playLength(replayPolls_) : replayWords_;
        add(words.state, progress);
        add(words.notice, progress);
    } else if (onBanner_) {
        if (const std::optional<std::string> key = bannerKey()) {
            const std::string ends = *key + " ends the game";
            add(words.state, ends);
            add(words.notice, ends);
        }
    }
    if (words == words_) return;
    // Stored before the call, so a callback that asks words() already gets the new text.
    words_ = std::move(words);
    if (shown_) shown_(words_);
}

}  // namespace tarven
