#include "desktop/SdlKeys.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Keysym.h"

namespace tarven {
namespace {

std::string noCharacter(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct KeyCase {
    const char* what;
    SDL_Keysym key;
    std::string expected;
};

// Named in test listings by what they press.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

class PcKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PcKeyTest, GivesWhatTheBiosGave) {
    EXPECT_EQ(pcKey(GetParam().key), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PcKeyTest,
    ::testing::Values(
        // Letters in the case typed: Shift and Caps Lock each turn it, both cancel out.
        KeyCase{"w", keysym(SDL_SCANCODE_W, SDLK_w), "w"},
        KeyCase{"Shift+w", keysym(SDL_SCANCODE_W, SDLK_w, KMOD_LSHIFT), "W"},
        KeyCase{"Caps w", keysym(SDL_SCANCODE_W, SDLK_w, KMOD_CAPS), "W"},
        KeyCase{"Caps Shift+w", keysym(SDL_SCANCODE_W, SDLK_w, KMOD_CAPS | KMOD_RSHIFT), "w"},
        // The letter on the key, wherever the layout puts it (AZERTY's A sits at Q).
        KeyCase{"AZERTY a", keysym(SDL_SCANCODE_Q, SDLK_a), "a"},
        // A layout without Latin letters: the US letter at that place.
        KeyCase{"Cyrillic at X", keysym(SDL_SCANCODE_X, 0x447), "x"},
        // Num Lock does not touch letters or the top-row digits.
        KeyCase{"Num Lock x", keysym(SDL_SCANCODE_X, SDLK_x, KMOD_NUM), "x"},
        KeyCase{"top-row 8", keysym(SDL_SCANCODE_8, SDLK_8), "8"},
        KeyCase{"Shift top-row 8", keysym(SDL_SCANCODE_8, SDLK_8, KMOD_LSHIFT), "*"},
        KeyCase{"Shift minus", keysym(SDL_SCANCODE_MINUS, SDLK_MINUS, KMOD_LSHIFT), "_"},
        // The keypad: digits with Num Lock, cursor keys without, Shift turning it round.
        KeyCase{"Num Lock keypad 8", keysym(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), "8"},
        KeyCase{"Num Lock keypad 0", keysym(SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NUM), "0"},
        KeyCase{"Num Lock keypad 5", keysym(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM), "5"},
        KeyCase{"Num Lock keypad point", keysym(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM), "."},
        KeyCase{"keypad 8, Num Lock off", keysym(SDL_SCANCODE_KP_8, SDLK_KP_8), noCharacter(72)},
        KeyCase{"keypad 4, Num Lock off", keysym(SDL_SCANCODE_KP_4, SDLK_KP_4), noCharacter(75)},
        KeyCase{"keypad 5, Num Lock off", keysym(SDL_SCANCODE_KP_5, SDLK_KP_5), noCharacter(76)},
        KeyCase{"Shift keypad 8, Num Lock on", keysym(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM | KMOD_LSHIFT),
                noCharacter(72)},
        KeyCase{"Shift keypad 2, Num Lock off", keysym(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_LSHIFT), "2"},
        KeyCase{"keypad plus", keysym(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), "+"},
        KeyCase{"keypad Enter", keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), "\r"},
        // The control characters.
        KeyCase{"Escape", keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), "\x1b"},
        KeyCase{"Space", keysym(SDL_SCANCODE_SPACE, SDLK_SPACE), " "},
        KeyCase{"Shift Space", keysym(SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_LSHIFT), " "},
        KeyCase{"Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), "\r"},
        KeyCase{"Backspace", keysym(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE), "\b"},
        KeyCase{"Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB), "\t"},
        KeyCase{"Shift Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT), noCharacter(15)},
        KeyCase{"Ctrl+c", keysym(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL), "\x03"},
        // Keys without a character: 0 and the set 1 scan code.
        KeyCase{"up", keysym(SDL_SCANCODE_UP, SDLK_UP), noCharacter(72)},
        KeyCase{"down", keysym(SDL_SCANCODE_DOWN, SDLK_DOWN), noCharacter(80)},
        KeyCase{"left", keysym(SDL_SCANCODE_LEFT, SDLK_LEFT), noCharacter(75)},
        KeyCase{"right", keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT), noCharacter(77)},
        KeyCase{"F1", keysym(SDL_SCANCODE_F1, SDLK_F1), noCharacter(59)},
        KeyCase{"F10", keysym(SDL_SCANCODE_F10, SDLK_F10), noCharacter(68)},
        KeyCase{"F12", keysym(SDL_SCANCODE_F12, SDLK_F12), noCharacter(88)},
        KeyCase{"Home", keysym(SDL_SCANCODE_HOME, SDLK_HOME), noCharacter(71)},
        KeyCase{"Page Down", keysym(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), noCharacter(81)},
        KeyCase{"Delete", keysym(SDL_SCANCODE_DELETE, SDLK_DELETE), noCharacter(83)},
        KeyCase{"Alt+a", keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LALT), noCharacter(30)},
        KeyCase{"Alt+4", keysym(SDL_SCANCODE_4, SDLK_4, KMOD_LALT), noCharacter(5)},
        // The BIOS keeps the shift and lock keys to itself.
        KeyCase{"Shift", keysym(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT), ""},
        KeyCase{"Caps Lock", keysym(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK), ""},
        KeyCase{"Num Lock", keysym(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR), ""},
        KeyCase{"Right Alt", keysym(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT), ""},
        // A key the PC keyboard did not have gives nothing rather than a made-up code.
        KeyCase{"volume up", keysym(SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP), ""}));

TEST(FullscreenToggle, AltEnterAndF11OnlyToggle) {
    EXPECT_TRUE(isFullscreenToggle(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT)));
    EXPECT_TRUE(isFullscreenToggle(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT)));
    EXPECT_TRUE(isFullscreenToggle(keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_LALT | KMOD_NUM)));
    EXPECT_TRUE(isFullscreenToggle(keysym(SDL_SCANCODE_F11, SDLK_F11)));
    EXPECT_TRUE(isFullscreenToggle(keysym(SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT)));
    EXPECT_FALSE(isFullscreenToggle(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN)));
    EXPECT_FALSE(isFullscreenToggle(keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LCTRL)));
    EXPECT_FALSE(isFullscreenToggle(keysym(SDL_SCANCODE_F10, SDLK_F10)));
    EXPECT_FALSE(isFullscreenToggle(keysym(SDL_SCANCODE_A, SDLK_a, KMOD_LALT)));
}

}  // namespace
}  // namespace tarven
