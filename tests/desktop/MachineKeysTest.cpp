/*
 * Checks how key presses turn into commands for the desktop program, the sound settings and the
 * open overlay. The keyboard cases hand hand-built SDL_Keysym values straight to the mapping
 * functions, so they need no window or event queue, while the pad cases go through the key that
 * padKey makes. Each test walks a table with EXPECT checks, so one wrong row is reported and the
 * rest still run. The tests share no state.
 */
#include "desktop/MachineKeys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Keysym.h"
#include "platform/PadButtons.h"

namespace tarven {
namespace {

TEST(MachineKeys, TheMachineKeepsItsOwnKeysAndOnlyTheVolumeStepsRepeat) {
    struct Case {
        const char* what;
        SDL_Keysym key;
        // Empty means the press is not a machine key.
        std::optional<MachineKey> expected;
        // Compared only when a key comes back, so the false in the nullopt rows is a filler.
        bool repeats;
    };
    // Alt+Enter and Enter have the same scancode and sym, so only the modifier can tell them
    // apart. Alt+s shows that Alt alone claims nothing, and Shift+F8 that an extra modifier does
    // not spoil a match.
    const Case cases[] = {
        {"Alt+Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), MachineKey::Fullscreen, false},
        {"F11", keysym(SDL_SCANCODE_F11, SDLK_F11), MachineKey::Fullscreen, false},
        {"F8", keysym(SDL_SCANCODE_F8, SDLK_F8), MachineKey::Mute, false},
        {"Shift+F8", keysym(SDL_SCANCODE_F8, SDLK_F8, KMOD_LSHIFT), MachineKey::Mute, false},
        {"F9", keysym(SDL_SCANCODE_F9, SDLK_F9), MachineKey::VolumeDown, true},
        {"F10", keysym(SDL_SCANCODE_F10, SDLK_F10), MachineKey::VolumeUp, true},
        {"F12", keysym(SDL_SCANCODE_F12, SDLK_F12), MachineKey::Screenshot, false},
        {"Print Screen", keysym(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN), MachineKey::Screenshot, false},
        // The game's keys, and those it has no use for, stay the game's.
        {"Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), std::nullopt, false},
        {"F7", keysym(SDL_SCANCODE_F7, SDLK_F7), std::nullopt, false},
        {"keypad 8", keysym(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), std::nullopt, false},
        {"Alt+s", keysym(SDL_SCANCODE_S, SDLK_s, KMOD_LALT), std::nullopt, false},
        {"Escape", keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), std::nullopt, false},
    };
    for (const Case& c : cases) {
        const std::optional<MachineKey> key = machineKeyOf(c.key);
        EXPECT_EQ(key, c.expected) << c.what;
        // An empty optional must not be dereferenced; if a key was expected here, the check above
        // has already reported it.
        if (key) {
            EXPECT_EQ(repeatsWhenHeld(*key), c.repeats) << c.what;
        }
    }
}

TEST(MachineKeys, SoundKeysStepTheVolumeWithinItsRangeAndAVolumeKeyEndsAMute) {
    struct Case {
        const char* what;
        int volumeBefore;
        bool muteBefore;
        MachineKey key;
        int volume;
        bool mute;
        // Compared as a whole vector, so order counts: a key that does both lists Mute before
        // Volume.
        std::vector<SetupChange> changes;
        const char* notice;
    };
    using enum SetupChange;
    // A step that is cut short still counts as a change: 5 - 10 stops at 0 and reports Volume.
    // From 0 the value stays put, so the list is empty, yet the notice still gives the volume.
    const Case cases[] = {
        {"F9 steps down by ten", 80, false, MachineKey::VolumeDown, 70, false, {Volume}, "volume 70 %"},
        {"F10 steps up by ten", 80, false, MachineKey::VolumeUp, 90, false, {Volume}, "volume 90 %"},
        {"F9 stops at 0", 5, false, MachineKey::VolumeDown, 0, false, {Volume}, "volume 0 %"},
        {"F9 at 0 changes nothing", 0, false, MachineKey::VolumeDown, 0, false, {}, "volume 0 %"},
        {"F10 at 100 changes nothing", 100, false, MachineKey::VolumeUp, 100, false, {}, "volume 100 %"},
        {"F10 while muted speaks a step louder", 50, true, MachineKey::VolumeUp, 60, false, {Mute, Volume},
         "volume 60 %"},
        {"F10 while muted at 100 speaks again", 100, true, MachineKey::VolumeUp, 100, false, {Mute}, "volume 100 %"},
        {"F8 mutes", 70, false, MachineKey::Mute, 70, true, {Mute}, "sound off"},
        {"F8 while muted speaks at the volume", 70, true, MachineKey::Mute, 70, false, {Mute}, "volume 70 %"},
        {"the screenshot key is no sound key", 70, false, MachineKey::Screenshot, 70, false, {}, ""},
    };
    for (const Case& c : cases) {
        // A new setup for each row, because pressSoundKey changes it in place and one row's result
        // would leak into the next.
        DesktopSetup setup;
        setup.volume = c.volumeBefore;
        setup.mute = c.muteBefore;
        const SoundKeyEffect effect = pressSoundKey(c.key, setup);
        EXPECT_EQ(setup.volume, c.volume) << c.what;
        EXPECT_EQ(setup.mute, c.mute) << c.what;
        EXPECT_EQ(effect.changes, c.changes) << c.what;
        EXPECT_EQ(effect.notice, c.notice) << c.what;
    }
}

TEST(MachineKeys, TheOpenOverlayTakesTheArrowsEnterEscapeAndThePagesKeys) {
    struct Case {
        const char* what;
        SDL_Keysym key;
        std::optional<OverlayKey> expected;
    };
    // Plain Enter and Escape mean something here but are no machine keys in the first table, so
    // the caller has to know whether the overlay is open before choosing a mapping. The 5 row
    // marks the end of the page digits.
    const Case cases[] = {
        {"up", keysym(SDL_SCANCODE_UP, SDLK_UP), OverlayKey::Up},
        {"down", keysym(SDL_SCANCODE_DOWN, SDLK_DOWN), OverlayKey::Down},
        {"left", keysym(SDL_SCANCODE_LEFT, SDLK_LEFT), OverlayKey::Left},
        {"right", keysym(SDL_SCANCODE_RIGHT, SDLK_RIGHT), OverlayKey::Right},
        {"Enter", keysym(SDL_SCANCODE_RETURN, SDLK_RETURN), OverlayKey::Enter},
        {"keypad Enter", keysym(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), OverlayKey::Enter},
        {"Space", keysym(SDL_SCANCODE_SPACE, SDLK_SPACE), OverlayKey::Enter},
        {"Escape", keysym(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), OverlayKey::Close},
        {"Tab", keysym(SDL_SCANCODE_TAB, SDLK_TAB), OverlayKey::NextPage},
        {"1", keysym(SDL_SCANCODE_1, SDLK_1), OverlayKey::Page1},
        {"4", keysym(SDL_SCANCODE_4, SDLK_4), OverlayKey::Page4},
        {"5", keysym(SDL_SCANCODE_5, SDLK_5), std::nullopt},
        {"x", keysym(SDL_SCANCODE_X, SDLK_x), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(overlayKeyOf(c.key), c.expected) << c.what;
    // The key that opens the overlay comes from machineKeyOf, since it has to work while the
    // overlay is still closed.
    EXPECT_EQ(machineKeyOf(keysym(SDL_SCANCODE_F1, SDLK_F1)), MachineKey::Overlay);
}

TEST(MachineKeys, EitherPadWorksTheOpenOverlayAndItsStartOpensIt) {
    struct Case {
        PadButton button;
        std::optional<OverlayKey> expected;
    };
    // Start gives no overlay key; isPadStart recognises it separately below.
    const Case cases[] = {
        {PadButton::Up, OverlayKey::Up},       {PadButton::Down, OverlayKey::Down},
        {PadButton::Left, OverlayKey::Left},   {PadButton::Right, OverlayKey::Right},
        {PadButton::South, OverlayKey::Enter}, {PadButton::East, OverlayKey::Close},
        {PadButton::Back, OverlayKey::Close},  {PadButton::RightShoulder, OverlayKey::NextPage},
        {PadButton::West, std::nullopt},       {PadButton::Start, std::nullopt},
    };
    // The expected values do not mention the slot, so both pads must give the same answers.
    for (PadSlot slot : {PadSlot::First, PadSlot::Second}) {
        for (const Case& c : cases) {
            EXPECT_EQ(overlayKeyOfPad(padKey(slot, c.button)), c.expected) << static_cast<int>(c.button);
        }
        EXPECT_TRUE(isPadStart(padKey(slot, PadButton::Start)));
        EXPECT_FALSE(isPadStart(padKey(slot, PadButton::South)));
    }
    // A typed character can reach the same function as a pad key and must not be taken for a
    // button.
    EXPECT_EQ(overlayKeyOfPad("8"), std::nullopt);
}

}  // namespace
}  // namespace tarven
