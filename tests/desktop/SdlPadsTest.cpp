/*
 * Plugs SDL virtual joysticks in and out and checks which key strings SdlPads makes of them. A
 * test sets a button or axis on a joystick, take() pumps SDL's queue into pads.handle(), and the
 * keys collected are compared with what padKey() gives for a slot and button. Time is passed in as
 * a number, so a held button needs no waiting. The last test instead runs the program itself in a
 * child process, with a thread that handles the pads in real time.
 */
#include "desktop/SdlPads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/Program.h"
#include "platform/PadButtons.h"
#include "desktop/SdlPlatform.h"

namespace tarven {
namespace {

// Virtual pads, plugged in and out without hardware.
class SdlPadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The event subsystem comes first because take() polls its queue; TearDown undoes the
        // steps in reverse, closing the test's joysticks before the pads.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        ASSERT_TRUE(pads.open()) << SDL_GetError();
    }
    void TearDown() override {
        for (SDL_Joystick* j : opened) SDL_JoystickClose(j);
        pads.close();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // Plugs in a pad; returns its joystick, through which the test presses its buttons.
    SDL_Joystick* plugIn() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // One bit for each button: shifting 1 by the count and subtracting 1 sets that many low
        // bits. The axis mask works the same way, so six axes give 0x3F.
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;  // joystick button i is pad button i
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "virtual pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << SDL_GetError();
        opened.push_back(joystick);
        // Delivers the plug-in event now, so the pad has its seat before the next one is plugged
        // in. The order of plugIn() calls therefore decides the slots.
        take();
        return joystick;
    }
    void pullOut(SDL_Joystick* joystick) {
        // Read before the joystick is closed, as the pointer is no use afterwards. Device indexes
        // shift when pads come and go, so the loop finds the device by this ID.
        const int instance = SDL_JoystickInstanceID(joystick);
        // Forgotten here so that TearDown does not close it a second time.
        std::erase(opened, joystick);
        SDL_JoystickClose(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
        }
        take();
    }
    // The keys the pads' waiting events press.
    std::vector<std::string> take(double now = 0.0) {
        // A virtual joystick's new state turns into events at an update, so this must run before
        // the queue is emptied.
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        std::vector<std::string> keys;
        SDL_Event event;
        while (SDL_PollEvent(&event)) pads.handle(event, now, keys);
        return keys;
    }
    std::vector<std::string> press(SDL_Joystick* joystick, SDL_GameControllerButton button) {
        SDL_JoystickSetVirtualButton(joystick, button, SDL_PRESSED);
        std::vector<std::string> keys = take();
        // The release must be delivered too: without it the next press of this button would be no
        // change and bring no event. Keys from the release are dropped.
        SDL_JoystickSetVirtualButton(joystick, button, SDL_RELEASED);
        take();
        return keys;
    }
    // The slot a pad sits in, as the game would tell it: by the key its South button gives.
    std::optional<PadSlot> slotOf(SDL_Joystick* joystick) {
        // This really presses the button, and the match must be exact: no key, or more than one,
        // counts as no slot.
        const std::vector<std::string> keys = press(joystick, SDL_CONTROLLER_BUTTON_A);
        for (PadSlot slot : {PadSlot::First, PadSlot::Second}) {
            if (keys == std::vector<std::string>{padKey(slot, PadButton::South)}) return slot;
        }
        return std::nullopt;
    }

    SdlPads pads;
    std::vector<SDL_Joystick*> opened;
};

TEST_F(SdlPadsTest, EveryButtonIsItsKeyForThePadsSeat) {
    SDL_Joystick* first = plugIn();
    SDL_Joystick* second = plugIn();
    // Asserted, since the loop below takes these slots for granted when it works out the expected
    // keys.
    ASSERT_EQ(slotOf(first), PadSlot::First);
    ASSERT_EQ(slotOf(second), PadSlot::Second);
    const std::pair<SDL_GameControllerButton, PadButton> buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::Up}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::Down},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::Left}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::Right},
        {SDL_CONTROLLER_BUTTON_A, PadButton::South}, {SDL_CONTROLLER_BUTTON_B, PadButton::East},
        {SDL_CONTROLLER_BUTTON_X, PadButton::West}, {SDL_CONTROLLER_BUTTON_Y, PadButton::North},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
        {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    };
    for (const auto& [joystick, slot] : {std::pair{first, PadSlot::First}, std::pair{second, PadSlot::Second}}) {
        for (const auto& [sdl, button] : buttons) {
            EXPECT_EQ(press(joystick, sdl), (std::vector<std::string>{padKey(slot, button)}))
                << "slot " << static_cast<int>(slot) << ", button " << static_cast<int>(button);
        }
    }
}

TEST_F(SdlPadsTest, TheStickMovesAndBackHeldIsEscape) {
    SDL_Joystick* pad = plugIn();
    // Close to the far left of the axis, whose range ends at -32768. The stick gives the same key
    // as the D-pad's left.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    EXPECT_EQ(take(1.0), (std::vector<std::string>{padKey(PadSlot::First, PadButton::Left)}));
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
    take(1.1);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED);
    // Pressing Back gives no key by itself. One second later, from 2.0 to 3.0, tick() gives Escape
    // without any new event, so the hold is measured there.
    EXPECT_TRUE(take(2.0).empty());
    std::vector<std::string> keys;
    pads.tick(3.0, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"\x1b"}));
}

TEST_F(SdlPadsTest, APadPlugsIntoTheFirstFreeSeatAndAPulledPadLosesNothing) {
    SDL_Joystick* first = plugIn();
    SDL_Joystick* second = plugIn();
    // Frees the first slot while the second stays taken: the third pad then gets First, and the
    // fourth finds both occupied.
    pullOut(first);
    EXPECT_EQ(slotOf(second), PadSlot::Second) << "the other pad keeps its slot";
    EXPECT_EQ(press(second, SDL_CONTROLLER_BUTTON_A), (std::vector<std::string>{padKey(PadSlot::Second, PadButton::South)}));
    SDL_Joystick* third = plugIn();
    EXPECT_EQ(slotOf(third), PadSlot::First);
    SDL_Joystick* fourth = plugIn();
    EXPECT_EQ(slotOf(fourth), std::nullopt) << "two slots, two pads";
    // slotOf() would also answer nullopt for an unexpected key; this makes sure there is no key at
    // all.
    EXPECT_TRUE(press(fourth, SDL_CONTROLLER_BUTTON_A).empty());
}

TEST_F(SdlPadsTest, SwappedTheFirstPadTakesTheSecondSeat) {
    // Set before any pad is plugged in, so both are seated under the swapped order.
    pads.setSwapped(true);
    SDL_Joystick* first = plugIn();
    SDL_Joystick* second = plugIn();
    EXPECT_EQ(slotOf(first), PadSlot::Second);
    EXPECT_EQ(slotOf(second), PadSlot::First);
}

}  // namespace
}  // namespace tarven

namespace tarven {
namespace {

// Plugs in a pad that SDL sees as a game controller; returns its device index.
int attachVirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "virtual pad";
    // The index holds until the list of devices changes; a failed attach gives a negative one.
    return SDL_JoystickAttachVirtualEx(&desc);
}

// The real machine running the real game, with pads plugged in and pulled out while it
// runs: a pad plugged in and pulled out again, then another, whose Back held for a second
// quits from the shop.
TEST(SdlPadsInTheGame, APadPluggedInWhileTheGameRunsQuitsItFromTheShop) {
    // The block runs in a child process, so its environment settings and std::exit() do not touch
    // the other tests.
    EXPECT_EXIT(
        {
            SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
            // SDL holds pads back from a window without the keyboard's focus, as the
            // dummy display's window is.
            SDL_setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
            std::thread player([] {
                SDL_Delay(300);  // the game is in the shop by now
                // No other pad comes or goes before the detach below, so this index still names
                // the same pad there.
                const int first = attachVirtualPad();
                SDL_Delay(200);
                SDL_JoystickDetachVirtual(first);
                SDL_Delay(200);
                SDL_Joystick* pad = SDL_JoystickOpen(attachVirtualPad());
                SDL_Delay(200);
                // Never released: the button stays down until the hold has quit the game. With the
                // delays above, it goes down about 0.9 s after the thread starts.
                SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED);
            });
            player.detach();
            try {
                SdlPlatform platform;
                runProgram(platform);
            } catch (const ProgramExit& exit) {
                // Hands the program's own status to EXPECT_EXIT, which wants 0. If runProgram()
                // simply returned, the block would end without exiting and the test would fail.
                std::exit(exit.status);
            }
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarven
