/*
 * Feeds PadInput button, stick and tick events with made-up times and checks the key strings it
 * appends to a list. Held directions and a held Back produce their later keys only in tick, and
 * nextDue tells when the next one is due. Since each time is an argument, no test has to wait.
 */
#include "platform/PadInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarven {
namespace {

std::string key(PadButton b) { return padKey(PadSlot::Second, b); }

TEST(PadInput, AButtonGoingDownIsItsKeyForThePadsSide) {
    PadInput pad(PadSlot::Second);
    std::vector<std::string> keys;
    pad.button(PadButton::South, true, 0.0, keys);
    pad.button(PadButton::South, false, 0.1, keys);
    pad.button(PadButton::Start, true, 0.2, keys);
    pad.tick(5.0, keys);  // face buttons never repeat
    EXPECT_EQ(keys, (std::vector<std::string>{key(PadButton::South), key(PadButton::Start)}));
}

TEST(PadInput, AHeldDirectionRepeatsAsAHeldKeyDoes) {
    PadInput pad(PadSlot::Second);
    std::vector<std::string> keys;
    pad.button(PadButton::Left, true, 10.0, keys);
    ASSERT_EQ(keys.size(), 1u);
    pad.tick(10.0 + PadInput::kRepeatDelay - 0.01, keys);
    EXPECT_EQ(keys.size(), 1u) << "no repeat before the delay";
    EXPECT_DOUBLE_EQ(pad.nextDue(), 10.0 + PadInput::kRepeatDelay);
    // Looked at every frame for a second after the delay: about 30 repeats.
    for (double t = 10.0 + PadInput::kRepeatDelay; t < 11.0 + PadInput::kRepeatDelay; t += 1.0 / 60.0) pad.tick(t, keys);
    // The first key is the press itself, so it is taken off before the repeats are counted.
    EXPECT_NEAR(static_cast<double>(keys.size() - 1), 30.0, 1.0);
    // A late look gives one repeat, not a burst.
    const std::size_t before = keys.size();
    pad.tick(20.0, keys);
    EXPECT_EQ(keys.size(), before + 1);
    pad.button(PadButton::Left, false, 20.1, keys);
    pad.tick(30.0, keys);
    EXPECT_EQ(keys.size(), before + 1);
    for (const std::string& k : keys) EXPECT_EQ(k, key(PadButton::Left));
}

TEST(PadInput, TheStickIsTheDpadWithAMarginAgainstJitter) {
    PadInput pad(PadSlot::Second);
    std::vector<std::string> keys;
    // Negative y is up. A push counts somewhere between 0.4 and 0.6 and ends only between 0.4 and
    // 0.3, so a stick trembling around one limit does not press again and again.
    pad.stick(0.0f, -0.4f, 0.0, keys);  // not far enough
    EXPECT_TRUE(keys.empty());
    pad.stick(0.1f, -0.6f, 0.1, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{key(PadButton::Up)}));
    pad.stick(0.0f, -0.4f, 0.2, keys);  // still held: above the letting-go margin
    pad.stick(0.0f, -0.6f, 0.3, keys);
    EXPECT_EQ(keys.size(), 1u);
    pad.stick(0.0f, -0.3f, 0.4, keys);  // let go
    pad.stick(0.9f, 0.0f, 0.5, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{key(PadButton::Up), key(PadButton::Right)}));
    // The D-pad and the stick on one direction make one held key.
    pad.button(PadButton::Right, true, 0.6, keys);
    // The stick is back in the middle, but the D-pad still holds Right, so the key neither ends
    // nor starts anew.
    pad.stick(0.0f, 0.0f, 0.7, keys);
    EXPECT_EQ(keys.size(), 2u);
    pad.tick(0.99, keys);
    EXPECT_EQ(keys.size(), 2u);
    pad.tick(1.0, keys);
    EXPECT_EQ(keys.size(), 3u) << "the delay runs from the first press, at 0.5";
}

TEST(PadInput, BackHeldForASecondIsEscapeOnce) {
    PadInput pad(PadSlot::First);
    std::vector<std::string> keys;
    pad.button(PadButton::Back, true, 1.0, keys);
    pad.tick(1.9, keys);
    pad.button(PadButton::Back, false, 1.95, keys);  // let go too soon
    pad.tick(3.0, keys);
    EXPECT_TRUE(keys.empty());
    pad.button(PadButton::Back, true, 4.0, keys);
    // Pressed at 4.0 and due a second later; the short press before it must not count towards that
    // second.
    EXPECT_DOUBLE_EQ(pad.nextDue(), 5.0);
    pad.tick(5.0, keys);
    // Back is still down, four seconds on, and must not give a second Escape.
    pad.tick(9.0, keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"\x1b"}));
}

}  // namespace
}  // namespace tarven
