/*
 * Checks how Escape is held back in the shop until it is pressed twice running. Keys pass through
 * a LeaveQuestion that has been told the phase; what it returns is what the game gets, and what it
 * hands to the callback is shown over the picture, an empty text taking the question away.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/KeyTable.h"
#include "session/LeaveQuestion.h"

namespace tarven {
namespace {

// What the game gets of the keys pressed, and what was asked over the picture meanwhile.
struct Heard {
    std::vector<std::string> game;
    std::vector<std::string> asked;
};
Heard pressIn(Phase phase, const std::vector<std::string>& keys, bool asks = true) {
    Heard heard;
    // Writes into heard by reference, so it may be called only while pressIn runs.
    LeaveQuestion::Ask ask = [&heard](const std::string& question) { heard.asked.push_back(question); };
    // An empty callback stands for someone who is not asked; Escape then goes straight through.
    LeaveQuestion leaving(asks ? ask : LeaveQuestion::Ask());
    leaving.entered(ProgramPhase{phase, std::nullopt, 1});
    for (const std::string& key : keys) heard.game.push_back(leaving.take(key));
    return heard;
}

// Escape in an online game's shop ends the game for both players: it is asked first.
TEST(LeaveQuestion, EscapeInTheShopIsAskedFirstAndOnlyASecondOneLeaves) {
    const std::string esc = escapeKey();
    const std::string& question = LeaveQuestion::question();
    struct Case {
        const char* name;
        Phase phase;
        std::vector<std::string> keys;
        std::vector<std::string> game;
        std::vector<std::string> asked;
        bool asks = true;
    };
    // In the second case "w" withdraws the question, so the Escape after it counts as a first one
    // again and is held back.
    const Case cases[] = {
        {"asked in the shop, then left", Phase::Shop, {esc, esc}, {"", esc}, {question, ""}},
        {"asked, then another key: it stays, and the key is the game's", Phase::Shop, {esc, "w", esc},
         {"", "w", ""}, {question, "", question}},
        {"anywhere but the shop, Escape is the game's", Phase::Placement, {esc}, {esc}, {}},
        {"a watcher, whose keys end nothing, is asked nothing", Phase::Shop, {esc}, {esc}, {}, false},
    };
    for (const Case& c : cases) {
        const Heard heard = pressIn(c.phase, c.keys, c.asks);
        EXPECT_EQ(heard.game, c.game) << c.name;
        EXPECT_EQ(heard.asked, c.asked) << c.name;
    }
}

// Leaving the shop with the question still open must withdraw it without any key being pressed, or
// it would stay over the next phase's picture.
TEST(LeaveQuestion, TheQuestionGoesWithTheShop) {
    std::vector<std::string> asked;
    LeaveQuestion leaving([&asked](const std::string& question) { asked.push_back(question); });
    leaving.entered(ProgramPhase{Phase::Shop, std::nullopt, 1});
    EXPECT_EQ(leaving.take(escapeKey()), "");
    leaving.entered(ProgramPhase{Phase::Placement, Side::Yellow, 2});
    EXPECT_FALSE(leaving.asking());
    EXPECT_EQ(asked, (std::vector<std::string>{LeaveQuestion::question(), ""}));
}

}  // namespace
}  // namespace tarven
