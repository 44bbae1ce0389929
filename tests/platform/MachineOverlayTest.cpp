/*
 * Drives a MachineOverlay with a fake menu and a fake replay and checks who gets each key, click
 * and pointer move. An empty answer leaves the input to the game, None means the overlay used it,
 * and another request is passed on to the caller. What the overlay takes while open depends on
 * whether its menu holds the game. A paused replay can hold the game too, with the overlay closed.
 * The times for the hint are passed in as numbers, so no test waits.
 */
#include "platform/MachineOverlay.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/PadButtons.h"

namespace tarven {
namespace {

// A menu of four rows that says what it was asked: Enter on the last row quits, on the
// third ends the game, Close closes.
class FakeMenu : public OverlayMenu {
public:
    // Chooses which of the two kinds of menu is played: one that holds the game, or one shown over
    // a game going on.
    explicit FakeMenu(bool holds) : holds_(holds) {}
    // Going back to the top at each opening lets the tests count their Down presses from row 0.
    void opened() override { row = 0; }
    OverlayText text(const MachineState&) const override {
        OverlayText text;
        text.rows = {"a", "b", "c", "d"};
        text.picked = row;
        return text;
    }
    OverlayRequest press(OverlayKey key) override {
        // Noted before anything is decided, so pressed shows each key that reached the menu, even
        // one that had no effect.
        pressed.push_back(key);
        if (key == OverlayKey::Close) return OverlayRequest::Close;
        if (key == OverlayKey::Down) ++row;
        // The rows above these two ask for Mute, a request that leaves the overlay open.
        if (key == OverlayKey::Enter) return row == 3 ? OverlayRequest::Quit : row == 2 ? OverlayRequest::EndGame : OverlayRequest::Mute;
        return OverlayRequest::None;
    }
    // A row outside 0 to 3 leaves the pick where it was.
    void hover(int r) override { row = r >= 0 && r < 4 ? r : row; }
    // No key gives Fullscreen in this menu, so a test can tell by the answer that a click got
    // here.
    OverlayRequest click(int) override { return OverlayRequest::Fullscreen; }
    bool holdsGame() const override { return holds_; }
    int row = 0;
    std::vector<OverlayKey> pressed;

private:
    bool holds_;
};

class FakeScrubber : public ReplayScrubber {
public:
    void press(ReplayKey key) override {
        // Other replay keys are ignored, so paused changes only by this one.
        if (key == ReplayKey::PauseResume) paused = !paused;
    }
    void jumpToFraction(double fraction) override { jumped = fraction; }
    bool holding() const override { return paused; }
    ReplayTimeline timeline() const override { return {0.5, {}}; }
    bool paused = false;
    // Empty until a jump is made, which tells no jump from a jump to 0. A test can reset it
    // between two clicks.
    std::optional<double> jumped;
};

const std::string kStart = padKey(PadSlot::First, PadButton::Start);
// This one is on the second pad and the others on the first, so the tests also show that either
// pad can work the menu.
const std::string kSouth = padKey(PadSlot::Second, PadButton::South);
const std::string kEast = padKey(PadSlot::First, PadButton::East);
const std::string kShoulder = padKey(PadSlot::First, PadButton::RightShoulder);

// Who gets a key while the overlay is open: over a game it holds, never the game; over a
// game going on, the game gets all but Close and the page's turn.
TEST(MachineOverlay, TheOpenOverlayTakesEveryKeyOverAHeldGameAndOnlyItsOwnOverOneGoingOn) {
    struct Case {
        bool holds;
        // Empty stands for a key that has no meaning to the overlay.
        std::optional<OverlayKey> key;
        std::optional<OverlayRequest> expected;  // none: the game's
    };
    const Case cases[] = {
        {true, OverlayKey::Down, OverlayRequest::None},     {true, std::nullopt, OverlayRequest::None},
        {true, OverlayKey::Enter, OverlayRequest::Mute},    {true, OverlayKey::Close, OverlayRequest::Close},
        {false, OverlayKey::Down, std::nullopt},            {false, std::nullopt, std::nullopt},
        {false, OverlayKey::NextPage, OverlayRequest::None}, {false, OverlayKey::Close, OverlayRequest::Close},
    };
    for (const Case& c : cases) {
        // A new menu and overlay for each case, because an open overlay or a moved row would carry
        // over into the next.
        FakeMenu menu(c.holds);
        MachineOverlay overlay;
        overlay.setMenu(&menu);
        EXPECT_FALSE(overlay.key(c.key)) << "a closed overlay takes no key";
        overlay.toggle();
        EXPECT_EQ(overlay.holdsGame(), c.holds);
        EXPECT_EQ(overlay.held(), c.holds);
        EXPECT_EQ(overlay.key(c.key), c.expected) << c.holds << " " << (c.key ? static_cast<int>(*c.key) : -1);
        // Close is the only answer in this table that shuts the overlay. An empty expected value
        // is unequal to Close, so there it must still be open.
        EXPECT_EQ(overlay.isOpen(), c.expected != OverlayRequest::Close);
    }
}

TEST(MachineOverlay, APadsStartOpensAndClosesAndItsButtonsWorkTheMenuOrReachTheGame) {
    FakeMenu holding(true);
    MachineOverlay overlay;
    EXPECT_FALSE(overlay.padKey(kStart)) << "without a menu Start is the game's";
    overlay.setMenu(&holding);
    EXPECT_FALSE(overlay.padKey(kSouth)) << "closed: the game's";
    EXPECT_EQ(overlay.padKey(kStart), OverlayRequest::None);
    ASSERT_TRUE(overlay.isOpen());
    EXPECT_EQ(overlay.padKey(padKey(PadSlot::First, PadButton::North)), OverlayRequest::None) << "held: kept from the game";
    EXPECT_EQ(overlay.padKey(kSouth), OverlayRequest::Mute);
    EXPECT_EQ(overlay.padKey(kEast), OverlayRequest::Close);
    EXPECT_FALSE(overlay.isOpen());

    // The same overlay now gets a menu that does not hold the game, and most buttons change hands.
    FakeMenu help(false);
    overlay.setMenu(&help);
    overlay.padKey(kStart);
    ASSERT_TRUE(overlay.isOpen());
    EXPECT_FALSE(overlay.padKey(kSouth)) << "over a game going on its keys are its own";
    EXPECT_EQ(overlay.padKey(kShoulder), OverlayRequest::None);
    // South, pressed before the shoulder button, is absent: the game's keys must not reach the
    // menu at all.
    EXPECT_EQ(help.pressed, std::vector<OverlayKey>{OverlayKey::NextPage});
    overlay.padKey(kStart);
    EXPECT_FALSE(overlay.isOpen());
}

TEST(MachineOverlay, TheMenusWaysOutCloseItAndAnotherMenuClosesTheOneOpen) {
    FakeMenu menu(true);
    MachineOverlay overlay;
    overlay.setMenu(&menu);
    // Both ways out are tried on one overlay. Two Downs reach row 2, which ends the game, and a
    // third reaches row 3, which quits. The second round works because opening sets the row back
    // to 0.
    for (const OverlayRequest out : {OverlayRequest::EndGame, OverlayRequest::Quit}) {
        overlay.toggle();
        overlay.key(OverlayKey::Down);
        overlay.key(OverlayKey::Down);
        if (out == OverlayRequest::Quit) overlay.key(OverlayKey::Down);
        EXPECT_EQ(overlay.key(OverlayKey::Enter), out);
        EXPECT_FALSE(overlay.isOpen());
    }
    overlay.toggle();
    overlay.setMenu(&menu);
    EXPECT_TRUE(overlay.isOpen()) << "the same menu again";
    FakeMenu other(true);
    overlay.setMenu(&other);
    EXPECT_FALSE(overlay.isOpen());
}

TEST(MachineOverlay, ThePointerHoversAndClicksTheMenuOrAReplaysTimeline) {
    const PixelRect area{0, 0, 640, 400};
    FakeMenu menu(true);
    FakeScrubber replay;
    MachineOverlay overlay;
    overlay.setMenu(&menu);
    overlay.setScrubber(&replay);
    // The last pixel row of an area 400 high, where the timeline is; y = 100 is well above it.
    const int timelineY = 399;
    EXPECT_FALSE(overlay.click(area, 320, 100)) << "off the timeline";
    EXPECT_EQ(overlay.click(area, 320, timelineY), OverlayRequest::None);
    ASSERT_TRUE(replay.jumped);
    // 320 is the middle of a width of 640, hence about a half. The tolerance leaves room for a
    // timeline that does not fill the width exactly.
    EXPECT_NEAR(*replay.jumped, 0.5, 0.05);

    overlay.toggle();
    // Opening counts as a change too. Taking it here makes the next answer speak of the pointer
    // alone.
    overlay.takeChanged();
    // With text rows 16 pixels high, y = 33 falls in row 2, counted from 0. The later move to y =
    // 35 stays in that row.
    overlay.pointerMoved(area, 10, 16 * 2 + 1, {});
    EXPECT_EQ(menu.row, 2);
    EXPECT_TRUE(overlay.takeChanged());
    overlay.pointerMoved(area, 200, 16 * 2 + 3, {});
    EXPECT_FALSE(overlay.takeChanged()) << "the same row: nothing to draw again";
    // Forgets the first jump, so the last check can show that the open menu kept this click from
    // the replay.
    replay.jumped.reset();
    EXPECT_EQ(overlay.click(area, 320, timelineY), OverlayRequest::Fullscreen) << "the open menu's row";
    EXPECT_FALSE(replay.jumped);
}

TEST(MachineOverlay, APausedReplayHoldsTheGameUntilEscapeAndItsKeysWaitWhileTheOverlayIsOpen) {
    FakeMenu menu(true);
    FakeScrubber replay;
    MachineOverlay overlay;
    overlay.setMenu(&menu);
    overlay.setScrubber(&replay);
    // The second argument says whether the key is Escape. A key that is neither that nor a replay
    // key is left to the game.
    EXPECT_FALSE(overlay.replayKey(std::nullopt, false));
    EXPECT_TRUE(overlay.replayKey(ReplayKey::PauseResume, false));
    // The overlay is closed here, so the hold comes from the paused replay alone.
    EXPECT_TRUE(overlay.held());
    overlay.toggle();
    EXPECT_FALSE(overlay.replayKey(ReplayKey::PauseResume, false)) << "the open overlay's";
    overlay.toggle();
    EXPECT_FALSE(overlay.replayKey(std::nullopt, true)) << "Escape is the game's, to end the replay";
    // The fake is still paused, as Escape never reaches it; the overlay itself must stop counting
    // that pause as a hold.
    EXPECT_FALSE(overlay.held());
    // Handing over the same scrubber again counts as a new replay.
    overlay.setScrubber(&replay);
    EXPECT_TRUE(overlay.held()) << "a new replay forgets the Escape";
}

TEST(MachineOverlay, TheHintStandsUntilItsTimeOrF1AndNeverAfterF1) {
    FakeMenu menu(true);
    MachineOverlay overlay;
    overlay.setMenu(&menu);
    overlay.setNotice("waiting");
    // The number is the time at which the hint ends, not how long it lasts.
    EXPECT_TRUE(overlay.showHint("F1: keys", 10.0));
    EXPECT_EQ(overlay.text({}, 5.0), overlayLines("waiting", "F1: keys"));
    EXPECT_FALSE(overlay.hintEnded(5.0));
    // The end itself is already outside: at exactly 10.0 only the notice is left.
    EXPECT_EQ(overlay.text({}, 10.0), overlayLines("waiting"));
    // Reports the end a single time, so a caller that asks again and again learns of it once.
    EXPECT_TRUE(overlay.hintEnded(10.0));
    EXPECT_FALSE(overlay.hintEnded(11.0)) << "once";

    EXPECT_TRUE(overlay.showHint("F1: keys", 20.0));
    // Opening the overlay ends the hint for good, although its time runs to 20: it is not back
    // after closing, and a new one is refused.
    overlay.toggle();
    EXPECT_EQ(overlay.text({}, 15.0), menu.text({}));
    overlay.toggle();
    EXPECT_FALSE(overlay.hintShowing(15.0));
    EXPECT_FALSE(overlay.showHint("F1: keys", 30.0));
    // The notice is not touched by any of this and stands again once the menu is closed.
    EXPECT_EQ(overlay.text({}, 15.0), overlayLines("waiting"));
}

}  // namespace
}  // namespace tarven
