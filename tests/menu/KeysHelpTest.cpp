#include "menu/KeysHelp.h"

#include <gtest/gtest.h>

#include <string>

namespace tarven {
namespace {

const MachineState kMachine{80, false, false};

std::string joined(const OverlayText& text) {
    std::string all;
    for (const std::string& row : text.rows) all += row + "\n";
    return all;
}

bool shows(const KeysHelp& help, const std::string& row) {
    return joined(help.text(kMachine)).find(row) != std::string::npos;
}

// A network game's F1: this side's keys and what the screen shows, none of the menu, and
// the game is never held.
TEST(KeysHelp, ListsOnlyItsOwnSidesKeysAndTheScreenWithoutTheMenu) {
    struct Case {
        std::optional<Side> side;
        const char* has;
        const char* hasNot;
        const char* words;
    };
    const Case cases[] = {
        {Side::Green, "  buy      4", "  up       W", "Shop. Green: up 8, down 2, buy 4. Either side: quit Esc."},
        {Side::Yellow, "  buy      A", "  up       8", "Shop. Yellow: up W, down X, buy A. Either side: quit Esc."},
        // A watcher plays neither side: both are listed.
        {std::nullopt, "  buy      A          buy      4", "you play", nullptr},
    };
    for (const Case& c : cases) {
        KeysHelp help;
        help.setSide(c.side);
        help.opened();
        const std::string text = joined(help.text(kMachine));
        EXPECT_FALSE(help.holdsGame());
        EXPECT_NE(text.find(c.has), std::string::npos) << text;
        EXPECT_EQ(text.find(c.hasNot), std::string::npos) << text;
        EXPECT_NE(text.find("  either: quit     Esc"), std::string::npos) << text;
        EXPECT_NE(text.find("  both arrows on OK and a buy: battle"), std::string::npos) << text;
        for (const char* menuItem : {"Resume", "New game", "Quit", "MENU"}) {
            EXPECT_EQ(text.find(menuItem), std::string::npos) << menuItem << "\n" << text;
        }
        if (c.words != nullptr) {
            EXPECT_EQ(help.keysInWords(), c.words);
        }
    }
}

// Tab shows the next phase's keys; the game going on brings the phase on screen back.
TEST(KeysHelp, TabShowsTheNextPhaseAndANewPhaseOnScreenItsOwn) {
    KeysHelp help;
    help.setSide(Side::Green);
    help.opened();
    EXPECT_EQ(help.press(OverlayKey::NextPage), OverlayRequest::None);
    EXPECT_TRUE(shows(help, "PLACEMENT"));
    EXPECT_TRUE(shows(help, "  drop     5"));
    help.entered({Phase::Flight, Side::Yellow, 7});  // the aim's keys count after the flight
    EXPECT_TRUE(shows(help, "BATTLE"));
    EXPECT_TRUE(shows(help, "  fire     4"));
    EXPECT_FALSE(shows(help, "  fire     D"));
    help.entered({Phase::Banner, Side::Green, 8});
    EXPECT_TRUE(shows(help, "  either: end game Space"));
    EXPECT_EQ(help.press(OverlayKey::Close), OverlayRequest::Close);
}

}  // namespace
}  // namespace tarven
