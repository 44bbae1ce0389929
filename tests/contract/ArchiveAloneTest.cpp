#include <gtest/gtest.h>

#include <string>

#include "core/Program.h"
#include "platform/Platform.h"

// Builds against the program's entry and the Platform interface alone and links only the
// tarven_core archive: whoever tests the game from outside does the same, so the archive
// must hold all of the game and need nothing beyond the standard library.
namespace {

struct Ended {};

// The least machine a game runs on: draws nowhere, and after a while presses Escape in the
// shop, which ends the program.
class BareMachine : public tarven::Platform {
public:
    void setGraphicsMode() override { ++modeSets; }
    void clearScreen() override {}
    void setDrawColor(int) override {}
    void drawLine(float, float, float, float) override {}
    void drawBox(float, float, float, float) override {}
    void fillBox(float, float, float, float) override {}
    void drawCircle(float, float, int) override {}
    void setPaletteEntry(int, int) override { ++paletteChanges; }
    void printAt(int, int, const std::string&) override {}
    std::string pollKey() override { return ++polls > 100 ? std::string(1, '\x1b') : std::string(); }
    void playTone(float, float) override {}
    void pauseOrKey(int) override {}
    void seedRandom() override { ++seeds; }
    float randomUnit() override { return 0.5f; }
    [[noreturn]] void endProgram() override { throw Ended{}; }

    int modeSets = 0, seeds = 0, polls = 0, paletteChanges = 0;
};

TEST(ArchiveAlone, RunsTheGameToItsEndOnAMachineOfItsOwn) {
    BareMachine machine;
    EXPECT_THROW(tarven::runProgram(machine), Ended);
    EXPECT_EQ(machine.seeds, 1);
    EXPECT_EQ(machine.modeSets, 1);
    EXPECT_EQ(machine.polls, 101) << "Escape in the shop ends the program at the poll that reads it";
    EXPECT_GT(machine.paletteChanges, 0) << "the backdrop twinkles while the shop waits";
}

}  // namespace
