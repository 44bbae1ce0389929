/*
 * Checks how a browser key event is turned into what the game and the page need: the game's
 * characters, the fullscreen toggle, whether the key is kept from the browser, overlay and replay
 * commands, and HID usage numbers. Each event is built by hand and passed straight to the function
 * under test, so no browser takes part. The character cases are a parameterised table that runs
 * one test per row, while the other tests hold their cases in their own bodies.
 */
#include "web/BrowserKeys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tarven {
namespace {

// One bit each, so that modifiers can be or-ed into the single `mods` argument. The enum is
// unscoped so that both one name and a combination convert to int without a cast.
enum Mods { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8 };

// `code` names the key's place on the keyboard and `key` what the layout made of it. The modifiers
// only set flags and never change `key`, so a shifted letter must be passed as "W" together with
// kShift.
BrowserKey event(const char* code, const char* key, int mods = kNone) {
    // The flags go in by position as shift, ctrl, alt, meta. All four are bools, so a changed
    // order would still compile and test the wrong modifier.
    return {code, key, (mods & kShift) != 0, (mods & kCtrl) != 0, (mods & kAlt) != 0, (mods & kMeta) != 0};
}

// Two characters, a NUL and then the scan code: noCharacter(72) holds the bytes 0 and 72. The
// braces take them as a list of characters; a string built from a C literal would end at the NUL
// and come out empty.
std::string noCharacter(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct KeyCase {
    const char* what;
    BrowserKey key;
    std::string expected;
};

// Named in test listings by what they press.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

// Empty because it only carries the row; its name ties the TEST_P to the table instantiated below.
class BrowserPcKeyTest : public ::testing::TestWithParam<KeyCase> {};

// The same characters as the desktop game for the same keys and locks.
TEST_P(BrowserPcKeyTest, GivesWhatTheDesktopGives) {
    // Compared as std::string, so the character after a leading NUL counts too.
    EXPECT_EQ(pcKey(GetParam().key), GetParam().expected) << GetParam().what;
}

// Rows differ in one field to show which one decides. A letter follows `key` (KeyQ typing "a"
// gives "a") but falls back to the key's place when the layout types a non-Latin one. The top row
// follows the place and Shift, so Digit7 typing "/" gives "&". The keypad follows `key` whatever
// Shift says: Numpad8 gives "8" for "8", and the up arrow's 0, 72 for "ArrowUp".
INSTANTIATE_TEST_SUITE_P(
    Keys, BrowserPcKeyTest,
    ::testing::Values(
        // Letters in the case typed; the browser shows Caps Lock only in the letter's case.
        KeyCase{"w", event("KeyW", "w"), "w"},
        KeyCase{"Shift+w", event("KeyW", "W", kShift), "W"},
        KeyCase{"Caps w", event("KeyW", "W"), "W"},
        KeyCase{"Caps Shift+w", event("KeyW", "w", kShift), "w"},
        KeyCase{"AZERTY a", event("KeyQ", "a"), "a"},
        KeyCase{"Cyrillic at X", event("KeyX", "\xD1\x87"), "x"},
        KeyCase{"Ctrl+c", event("KeyC", "c", kCtrl), "\x03"},
        // The top row, shifted by the US rules whatever the layout types.
        KeyCase{"top-row 8", event("Digit8", "8"), "8"},
        KeyCase{"top-row 0", event("Digit0", "0"), "0"},
        KeyCase{"Shift top-row 8", event("Digit8", "*", kShift), "*"},
        KeyCase{"German Shift 7", event("Digit7", "/", kShift), "&"},
        KeyCase{"Shift minus", event("Minus", "_", kShift), "_"},
        KeyCase{"slash", event("Slash", "/"), "/"},
        // The keypad: its digit when it types one (Num Lock), else the cursor key.
        KeyCase{"Num Lock keypad 8", event("Numpad8", "8"), "8"},
        KeyCase{"Num Lock keypad 0", event("Numpad0", "0"), "0"},
        KeyCase{"Num Lock keypad point", event("NumpadDecimal", "."), "."},
        KeyCase{"keypad 8, Num Lock off", event("Numpad8", "ArrowUp"), noCharacter(72)},
        KeyCase{"keypad 5, Num Lock off", event("Numpad5", "Clear"), noCharacter(76)},
        KeyCase{"Shift keypad 8, Num Lock on", event("Numpad8", "ArrowUp", kShift), noCharacter(72)},
        KeyCase{"Shift keypad 2, Num Lock off", event("Numpad2", "2", kShift), "2"},
        KeyCase{"keypad plus", event("NumpadAdd", "+"), "+"},
        KeyCase{"keypad Enter", event("NumpadEnter", "Enter"), "\r"},
        // The control characters and the keys without one.
        KeyCase{"Escape", event("Escape", "Escape"), "\x1b"},
        KeyCase{"Space", event("Space", " "), " "},
        KeyCase{"Enter", event("Enter", "Enter"), "\r"},
        KeyCase{"Backspace", event("Backspace", "Backspace"), "\b"},
        KeyCase{"Tab", event("Tab", "Tab"), "\t"},
        KeyCase{"Shift Tab", event("Tab", "Tab", kShift), noCharacter(15)},
        KeyCase{"up", event("ArrowUp", "ArrowUp"), noCharacter(72)},
        KeyCase{"Page Down", event("PageDown", "PageDown"), noCharacter(81)},
        KeyCase{"F1", event("F1", "F1"), noCharacter(59)},
        KeyCase{"F10", event("F10", "F10"), noCharacter(68)},
        KeyCase{"F12", event("F12", "F12"), noCharacter(88)},
        KeyCase{"Alt+a", event("KeyA", "a", kAlt), noCharacter(30)},
        KeyCase{"Shift", event("ShiftLeft", "Shift", kShift), ""},
        KeyCase{"Caps Lock", event("CapsLock", "CapsLock"), ""},
        KeyCase{"AltGr", event("AltRight", "AltGraph"), ""},
        KeyCase{"volume up", event("AudioVolumeUp", "AudioVolumeUp"), ""},
        KeyCase{"F13", event("F13", "F13"), ""},
        KeyCase{"unnamed", event("", "Unidentified"), ""}));

// Enter needs Alt and Alt needs Enter, so each is also tried without the other; F11 toggles by
// itself.
TEST(BrowserFullscreenToggle, AltEnterAndF11) {
    EXPECT_TRUE(isFullscreenToggle(event("F11", "F11")));
    EXPECT_TRUE(isFullscreenToggle(event("Enter", "Enter", kAlt)));
    EXPECT_TRUE(isFullscreenToggle(event("NumpadEnter", "Enter", kAlt)));
    EXPECT_FALSE(isFullscreenToggle(event("Enter", "Enter")));
    EXPECT_FALSE(isFullscreenToggle(event("KeyA", "a", kAlt)));
}

// Being a game key is not enough to be kept: F12 has a character pair in the table above, yet is
// left to the browser. Letters are kept when plain and let through with Ctrl or Meta.
TEST(KeepFromBrowser, TheGamesKeysButNotTheBrowsersShortcuts) {
    struct Case {
        BrowserKey key;
        bool kept;
    };
    const Case cases[] = {
        {event("Space", " "), true},          // would scroll
        {event("Slash", "/"), true},          // quick find
        {event("Quote", "'"), true},          // quick find in links
        {event("Tab", "Tab"), true},          // focus
        {event("Backspace", "Backspace"), true},
        {event("KeyA", "a"), true},
        {event("Digit4", "4"), true},
        {event("Escape", "Escape"), true},
        {event("ArrowDown", "ArrowDown"), true},
        {event("F11", "F11"), true},          // fullscreen through the page
        {event("KeyR", "r", kCtrl), false},   // reload
        {event("KeyW", "w", kCtrl), false},   // close the tab
        {event("KeyC", "c", kMeta), false},
        {event("F5", "F5"), false},
        {event("F12", "F12"), false},
        {event("AudioVolumeUp", "AudioVolumeUp"), false},
    };
    // The code alone identifies a failing row because no two rows share one.
    for (const Case& c : cases) EXPECT_EQ(keepFromBrowser(c.key), c.kept) << c.key.code;
}

// The overlay's and a replay's keys, as the desktop reads them from its own.
TEST(BrowserOverlayAndReplayKeys, AsOnTheDesktop) {
    EXPECT_EQ(overlayKeyOf(event("Escape", "Escape")), OverlayKey::Close);
    EXPECT_EQ(overlayKeyOf(event("Space", " ")), OverlayKey::Enter);
    EXPECT_EQ(overlayKeyOf(event("NumpadEnter", "Enter")), OverlayKey::Enter);
    EXPECT_EQ(overlayKeyOf(event("Tab", "Tab")), OverlayKey::NextPage);
    // Taken by the key's place: Shift makes it type "$", and it still opens page 4.
    EXPECT_EQ(overlayKeyOf(event("Digit4", "$", kShift)), OverlayKey::Page4);
    EXPECT_EQ(overlayKeyOf(event("KeyA", "a")), std::nullopt);
    EXPECT_EQ(replayKeyOf(event("Space", " ")), ReplayKey::PauseResume);
    EXPECT_EQ(replayKeyOf(event("BracketRight", "+")), ReplayKey::Faster) << "a + of another layout";
    EXPECT_EQ(replayKeyOf(event("Equal", "=")), ReplayKey::Faster);
    EXPECT_EQ(replayKeyOf(event("NumpadSubtract", "-")), ReplayKey::Slower);
    EXPECT_EQ(replayKeyOf(event("PageUp", "PageUp")), ReplayKey::PreviousShop);
    EXPECT_EQ(replayKeyOf(event("End", "End")), ReplayKey::End);
    // The same key closes the overlay, so the two mappings cannot be merged into one.
    EXPECT_EQ(replayKeyOf(event("Escape", "Escape")), std::nullopt);
}

// Within a group the numbers run on from the first key: KeyZ is 4 + 25 = 29 and F12 is 58 + 11 =
// 69. Zero comes after nine in both digit groups, so Digit0 is 30 + 9 = 39 and Numpad0 is 89 + 9 =
// 98, not one below the 1.
TEST(HidUsage, NamesOfTheKeysByGroup) {
    EXPECT_EQ(hidUsage("KeyA"), 4);
    EXPECT_EQ(hidUsage("KeyZ"), 29);
    EXPECT_EQ(hidUsage("Digit1"), 30);
    EXPECT_EQ(hidUsage("Digit0"), 39);
    EXPECT_EQ(hidUsage("Numpad1"), 89);
    EXPECT_EQ(hidUsage("Numpad0"), 98);
    EXPECT_EQ(hidUsage("F1"), 58);
    EXPECT_EQ(hidUsage("F12"), 69);
    EXPECT_EQ(hidUsage("ArrowUp"), 82);
    // Near misses of the patterns are no keys.
    for (const char* code : {"Key", "Keya", "KeyAB", "Digit", "Digit10", "Numpad", "F0", "F", "F1x", "F123"}) {
        // 0 is the answer for no key. F0 shows why the range needs checking: counting back from F1
        // would give 57.
        EXPECT_EQ(hidUsage(code), 0) << code;
    }
}

}  // namespace
}  // namespace tarven
