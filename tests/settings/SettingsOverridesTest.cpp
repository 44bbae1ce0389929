/*
 * Checks that an option given on the command line replaces the file's value and that one not given
 * leaves it. Each case fills an empty SettingsOverrides, makes the expected result by hand, and
 * compares it with what withOverrides returns. There is one overload for the desktop set-up and
 * one for the computer's choice, and each has to ignore the other's options.
 */
#include <gtest/gtest.h>

#include "settings/SettingsOverrides.h"

namespace tarven {
namespace {

// Every field differs from its default and from what the cases give, so that a field
// taken from the wrong place, or a value given taken for none, shows.
DesktopSetup fromTheFile() {
    DesktopSetup setup;
    setup.fullscreen = true;
    setup.windowSize = PixelSize{1024, 768};
    setup.volume = 60;
    setup.mute = false;
    setup.swapPads = true;
    return setup;
}

struct SetupCase {
    const char* name;
    void (*give)(SettingsOverrides&);
    void (*expect)(DesktopSetup&);  // what that changes of the file's set-up
};

TEST(SettingsOverrides, EachOneGivenHoldsOverTheSetupAndNothingElseDoes) {
    // Some cases give false or 0 on purpose: what counts is whether a value was given, not whether
    // it is true or above zero. A volume of 0 must turn the file's 60 into 0.
    const SetupCase cases[] = {
        {"nothing", [](SettingsOverrides&) {}, [](DesktopSetup&) {}},
        {"a window", [](SettingsOverrides& o) { o.fullscreen = false; }, [](DesktopSetup& s) { s.fullscreen = false; }},
        {"a size", [](SettingsOverrides& o) { o.windowSize = PixelSize{800, 600}; },
         [](DesktopSetup& s) { s.windowSize = PixelSize{800, 600}; }},
        {"silence", [](SettingsOverrides& o) { o.volume = 0; }, [](DesktopSetup& s) { s.volume = 0; }},
        {"mute", [](SettingsOverrides& o) { o.mute = true; }, [](DesktopSetup& s) { s.mute = true; }},
        {"the computer alone",
         [](SettingsOverrides& o) {
             // These two belong to the other overload, so nothing in the desktop set-up may move.
             o.computer = ComputerSides::Both;
             o.strength = Strength::Hard;
         },
         [](DesktopSetup&) {}},
        {"everything",
         [](SettingsOverrides& o) {
             o.fullscreen = false;
             o.windowSize = PixelSize{640, 480};
             o.volume = 5;
             o.mute = true;
         },
         [](DesktopSetup& s) {
             // swapPads is not touched even here, so the file's true has to come through.
             s.fullscreen = false;
             s.windowSize = PixelSize{640, 480};
             s.volume = 5;
             s.mute = true;
         }},
    };
    for (const SetupCase& c : cases) {
        SettingsOverrides given;
        c.give(given);
        DesktopSetup expected = fromTheFile();
        c.expect(expected);
        EXPECT_EQ(withOverrides(fromTheFile(), given), expected) << c.name;
    }
}

struct ChoiceCase {
    const char* name;
    void (*give)(SettingsOverrides&);
    ComputerChoice expected;
};

TEST(SettingsOverrides, TheSidesAndTheStrengthEachHoldOverTheChoice) {
    // A half that is not given comes from here: with Easy given alone, the sides stay Green.
    // Within this test the name hides the function fromTheFile() above.
    const ComputerChoice fromTheFile{ComputerSides::Green, Strength::Hard};
    const ChoiceCase cases[] = {
        {"nothing", [](SettingsOverrides&) {}, fromTheFile},
        {"the set-up alone",
         [](SettingsOverrides& o) {
             o.fullscreen = false;
             o.volume = 0;
             o.mute = true;
         },
         fromTheFile},
        {"two players", [](SettingsOverrides& o) { o.computer = ComputerSides::None; },
         {ComputerSides::None, Strength::Hard}},
        {"a strength", [](SettingsOverrides& o) { o.strength = Strength::Easy; },
         {ComputerSides::Green, Strength::Easy}},
        {"both",
         [](SettingsOverrides& o) {
             o.computer = ComputerSides::Yellow;
             o.strength = Strength::Normal;
         },
         {ComputerSides::Yellow, Strength::Normal}},
    };
    for (const ChoiceCase& c : cases) {
        SettingsOverrides given;
        c.give(given);
        EXPECT_EQ(withOverrides(fromTheFile, given), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tarven
