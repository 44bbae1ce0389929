#include "web/CardScreen.h"

#include <gtest/gtest.h>

namespace tarven {
namespace {

const std::vector<PixelRect> kWhole{{0, 0, kScreenWidth, kScreenHeight}};

// A card that has taken the screen as it stands.
CardScreen takenUp(const Screen& screen) {
    CardScreen card;
    card.show(screen);
    card.take();
    return card;
}

TEST(CardScreen, SendsAllOfTheFirstPicture) {
    Screen screen;
    CardScreen card;
    card.show(screen);
    const CardScreen::Changes changes = card.take();
    EXPECT_EQ(changes.pixels, kWhole);
    EXPECT_TRUE(changes.palette);
    EXPECT_EQ(changes.redraw.size(), static_cast<std::size_t>(CardScreen::kTilesDown));  // every row of tiles whole
}

TEST(CardScreen, ATwinkleSendsThePaletteAlone) {
    Screen screen;
    CardScreen card = takenUp(screen);
    screen.setPaletteEntry(200, 63 + 256 * 21);
    EXPECT_TRUE(card.show(screen));
    const CardScreen::Changes changes = card.take();
    EXPECT_TRUE(changes.pixels.empty());
    EXPECT_TRUE(changes.palette);
    // As the card's 8-bit levels: 63 is 255, 21 is 85.
    EXPECT_EQ(card.palette()[3 * 200], 255);
    EXPECT_EQ(card.palette()[3 * 200 + 1], 85);
    EXPECT_EQ(card.palette()[3 * 200 + 2], 0);
}

TEST(CardScreen, TheSamePictureAgainSendsNothing) {
    Screen screen;
    CardScreen card = takenUp(screen);
    EXPECT_FALSE(card.show(screen));
    const CardScreen::Changes changes = card.take();
    EXPECT_TRUE(changes.pixels.empty());
    EXPECT_FALSE(changes.palette);
}

TEST(CardScreen, SendsWhatWasPaintedSinceTheLastTake) {
    Screen screen;
    CardScreen card = takenUp(screen);
    screen.setColor(4);
    screen.plot(10, 20);
    card.show(screen);
    screen.plot(12, 5);
    card.show(screen);  // not taken between: the two add up
    const CardScreen::Changes changes = card.take();
    EXPECT_EQ(changes.pixels, (std::vector<PixelRect>{{10, 5, 3, 16}}));
    EXPECT_FALSE(changes.palette);
    EXPECT_EQ(card.indices()[20 * kScreenWidth + 10], 4);
    EXPECT_EQ(card.indices()[5 * kScreenWidth + 12], 4);
    // Painted over with the index it had: nothing to send.
    screen.setColor(0);
    screen.plot(0, 0);
    card.show(screen);
    EXPECT_TRUE(card.take().pixels.empty());
}

TEST(CardScreen, ChangesFarApartGoUpApartAndNeighboursTogether) {
    Screen screen;
    CardScreen card = takenUp(screen);
    screen.setColor(9);
    // Both sides of the screen: not the columns between.
    screen.plot(10, 35);
    screen.plot(260, 36);
    // Across a strip's edge: one rectangle.
    screen.plot(119, 100);
    screen.plot(120, 102);
    card.show(screen);
    EXPECT_EQ(card.take().pixels, (std::vector<PixelRect>{{10, 35, 1, 1}, {119, 100, 2, 3}, {260, 36, 1, 1}}));
}

TEST(CardScreen, ANewContextGetsAllOfItAgain) {
    Screen screen;
    screen.setColor(7);
    screen.plot(319, 199);
    CardScreen card = takenUp(screen);
    card.invalidate();
    const CardScreen::Changes changes = card.take();
    EXPECT_EQ(changes.pixels, kWhole);
    EXPECT_TRUE(changes.palette);
    EXPECT_EQ(card.indices()[199 * kScreenWidth + 319], 7);
}

TEST(CardScreen, DrawsAgainWhatWasRepainted) {
    Screen screen;
    CardScreen card = takenUp(screen);
    screen.setColor(3);
    screen.plot(100, 50);  // tile (20, 10)
    screen.plot(109, 50);  // and the next one
    card.show(screen);
    EXPECT_EQ(card.take().redraw, (std::vector<PixelRect>{{100, 50, 10, 5}}));
}

TEST(CardScreen, ARecolouredEntryDrawsAgainTheTilesThatShowIt) {
    Screen screen;
    screen.setColor(9);
    screen.plot(5, 5);
    screen.plot(317, 197);
    CardScreen card = takenUp(screen);
    screen.setPaletteEntry(9, 63);
    card.show(screen);
    EXPECT_EQ(card.take().redraw, (std::vector<PixelRect>{{5, 5, 5, 5}, {315, 195, 5, 5}}));
    // An entry nothing shows changes nothing that shows.
    screen.setPaletteEntry(77, 63);
    card.show(screen);
    EXPECT_TRUE(card.take().redraw.empty());
}

TEST(CardScreen, AnEntryPaintedOverLeavesItsTiles) {
    Screen screen;
    screen.setColor(9);
    screen.plot(5, 5);
    CardScreen card = takenUp(screen);
    screen.setColor(0);
    screen.plot(5, 5);
    card.show(screen);
    card.take();
    screen.setPaletteEntry(9, 63);
    card.show(screen);
    EXPECT_TRUE(card.take().redraw.empty());
    // ...and the one painted in its place is there: entry 0 shows all over.
    screen.setPaletteEntry(0, 1);
    card.show(screen);
    EXPECT_EQ(card.take().redraw.size(), static_cast<std::size_t>(CardScreen::kTilesDown));
}

}  // namespace
}  // namespace tarven
