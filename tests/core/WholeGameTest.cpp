#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FieldTestSupport.h"
#include "TestSupport.h"
#include "HeadlessPlatform.h"

namespace tarven::test {
namespace {

// The sounds of a game as letters: B a buy key's beep pair, Y Yellow's fire sweep, G
// Green's, X a burst.
std::string soundStory(const std::vector<ToneRecord>& tones) {
    std::string story;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        const ToneRecord& tone = tones[i];
        if (tone.frequencyHz == 1700.0f) {
            story += 'B';
            ++i;  // its 1000 Hz partner
        } else if (tone.frequencyHz == 37.0f) {
            story += 'X';
        } else if (tone.ticks < 0.2f && (tone.frequencyHz == 100.0f || tone.frequencyHz == 1000.0f)) {
            story += tone.frequencyHz == 100.0f ? 'Y' : 'G';
            i += 9;
        } else {
            story += '?';
        }
    }
    return story;
}

// A whole program on the headless machine with a key script; remembers the screen as it
// stood at the last poll.
struct ScriptedGame {
    HeadlessPlatform platform{7};
    IndexPixels lastPoll{};
    RunEnd end{};

    explicit ScriptedGame(const std::vector<std::string>& keys) {
        platform.typeKeys(keys);
        platform.endWhenScriptDone(true);
        platform.onCall = [this](PlatformCall call) {
            if (call == PlatformCall::PollKey) lastPoll = platform.screen().pixels();
        };
        end = runHeadless(platform);
    }
    int pixel(int x, int y) const { return lastPoll[y * kScreenWidth + x]; }
    Screen lastPollScreen() const {
        Screen screen;
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                screen.setColor(pixel(x, y));
                screen.plot(x, y);
            }
        }
        return screen;
    }
};

Screen bannerText(Side winner) {
    Screen banner;
    banner.setColor(15);
    banner.box(40, 30, 280, 90);
    banner.text(6, 11, "IGRA TARVEN ZAVRSENA");
    banner.text(9, 8, winner == Side::Green ? " Pobjedio je zeleni igrac" : "  Pobjedio je zuti igrac");
    banner.text(10, winner == Side::Green ? 8 : 7,
                winner == Side::Green ? "jer je zuti ostao bez para" : "jer je zeleni ostao bez para");
    return banner;
}

// Yellow spends its 50 on a Tiny unit, drops all four units on its start point and shoots
// high; Green's level shell destroys all four, and Yellow, without units and with 0 money,
// has lost. Escape on the way changes nothing.
TEST(WholeGame, GreenWinsWhenYellowIsWipedOutWithoutMoney) {
    std::vector<std::string> keys = {"x", "x", "x", "a", "x", "x", "x"};  // Yellow buys a Tiny, goes to Ready
    append(keys, "2", 6);
    append(keys, "a");
    append(keys, "s", 2);  // Tiny, Medium, Large, Large on (60, 85); Escape means nothing here
    append(keys, "\x1b");
    append(keys, "s", 2);
    for (int unit = 0; unit < 3; ++unit) {
        append(keys, "8", 20);  // Green's Medium and Larges to (260, 65)
        append(keys, "5");
    }
    append(keys, "q", 5);
    append(keys, "\x1b");  // nor in a battle
    append(keys, "d");  // Yellow fires from 35: over everything
    append(keys, "\x1b");
    append(keys, "4");  // Green fires level along y 85
    append(keys, " ");
    ScriptedGame game(keys);

    EXPECT_EQ(game.end, RunEnd::EndProgram);
    EXPECT_EQ(game.platform.scriptLeft(), 0u);
    EXPECT_EQ(soundStory(game.platform.tones()), "BBYGXXXX");
    const Screen atSpace = game.lastPollScreen();
    EXPECT_EQ(differingPixels(atSpace, bannerText(Side::Green), 40, 30, 280, 90), 0);
    EXPECT_EQ(countPixels(game.platform.screen(), 0, 0, 319, 199, 0), kScreenWidth * kScreenHeight);
    EXPECT_GT(game.platform.framesShown(), 0u);
}

// Green spends its 50 on a Tiny unit and drops everything on its start point; Yellow's
// level shell destroys all four, Green's shell finds nothing, and Green has lost.
TEST(WholeGame, YellowWinsWhenGreenIsWipedOutWithoutMoney) {
    std::vector<std::string> keys = {"2", "2", "2", "4", "2", "2", "2"};  // Green buys a Tiny, goes to Ready
    append(keys, "x", 6);
    append(keys, "4");  // Green's buy key starts the battle as well
    for (int unit = 0; unit < 3; ++unit) {
        append(keys, "w", 20);  // Yellow's Medium and Larges to (60, 65)
        append(keys, "s");
    }
    append(keys, "5", 4);
    append(keys, "d");  // level along y 85
    append(keys, "4");  // Green, without units, misses
    append(keys, "\x1b");  // Escape means nothing on the banner
    append(keys, " ");
    ScriptedGame game(keys);

    EXPECT_EQ(game.end, RunEnd::EndProgram);
    EXPECT_EQ(game.platform.scriptLeft(), 0u);
    EXPECT_EQ(soundStory(game.platform.tones()), "BBYXXXXG");
    EXPECT_EQ(differingPixels(game.lastPollScreen(), bannerText(Side::Yellow), 40, 30, 280, 90), 0);
}

// A battle that ends by ten misses, Yellow's tenth without a Green turn after it, goes
// through the recount to a second shop that shows each side's survivors and money.
TEST(WholeGame, TenMissesLeadThroughTheRecountToTheNextShop) {
    std::vector<std::string> keys;
    append(keys, "x", 6);
    append(keys, "2", 6);
    append(keys, "a");
    // Each side: the Medium on the start point, one Large 20 above it, one 20 below.
    append(keys, "s");
    append(keys, "w", 20);
    append(keys, "s");
    append(keys, "x", 20);
    append(keys, "s");
    append(keys, "5");
    append(keys, "8", 20);
    append(keys, "5");
    append(keys, "2", 20);
    append(keys, "5");
    // Yellow's level shot destroys both Mediums, its own first; then only misses.
    for (int pair = 0; pair < 5; ++pair) {
        append(keys, "d");
        append(keys, "4");
    }
    append(keys, "d");     // the tenth miss
    append(keys, "\x1b");  // in the second shop
    ScriptedGame game(keys);

    EXPECT_EQ(game.end, RunEnd::EndProgram);
    EXPECT_EQ(game.platform.scriptLeft(), 0u);
    EXPECT_EQ(soundStory(game.platform.tones()), "BYXXGYGYGYGYGY");
    // The second shop's first pass: two Large dots and no Medium dot on each side, Yellow's
    // money bar at 50 + 25 for Green's Medium, Green's at 50.
    for (const int dotsX : {50, 250}) {
        EXPECT_EQ(game.pixel(dotsX + 5, 35), 15);
        EXPECT_EQ(game.pixel(dotsX + 10, 35), 15);
        EXPECT_EQ(game.pixel(dotsX + 15, 35), 0) << "a third Large";
        EXPECT_EQ(game.pixel(dotsX + 5, 55), 0) << "a Medium survived the recount";
    }
    const Screen shop = game.lastPollScreen();
    EXPECT_EQ(countPixels(shop, 113, 21, 113, 178, 14), 76);
    EXPECT_EQ(countPixels(shop, 207, 21, 207, 178, 10), 51);
    EXPECT_EQ(shop.pixel(113, 103), 14);
    EXPECT_EQ(shop.pixel(207, 128), 10);
}

}  // namespace
}  // namespace tarven::test
