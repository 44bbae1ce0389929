/*
 * Checks which touch controls a phase offers to the chosen sides, and the text that hands them to
 * the page. The lists are flattened to strings so that their order, keys and waiting marks are
 * compared in one go. One test changes the shared player bindings and must put them back.
 */
#include "web/TouchControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/Bindings.h"

namespace tarven {
namespace {

// "yellow up w" for each control, in order.
std::vector<std::string> listed(const std::vector<TouchControl>& controls) {
    std::vector<std::string> out;
    for (const TouchControl& c : controls) {
        // A control whose key is a space ends in two spaces, the separator and the key, as the
        // banner's rows expect.
        out.push_back(std::string(c.side == Side::Yellow ? "yellow " : "green ") + c.action + " " + c.key +
                      (c.waiting ? " waiting" : ""));
    }
    return out;
}

// Yellow first, then green.
constexpr TouchSides kBoth{true, true};

TEST(TouchControls, EachPhaseGivesItsActionsWithTheDefaultKeys) {
    struct Case {
        ProgramPhase phase;
        TouchSides sides;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        {{Phase::Shop, std::nullopt, 1}, kBoth,
         {"yellow up w", "yellow down x", "yellow buy a", "green up 8", "green down 2", "green buy 4"}},
        {{Phase::Placement, Side::Green, 2}, {false, true},
         {"green up 8", "green down 2", "green left 4", "green right 6", "green drop 5"}},
        {{Phase::Aiming, Side::Yellow, 3}, {true, false},
         {"yellow up w", "yellow down x", "yellow fire d", "yellow centre a", "yellow up10 q", "yellow down10 z"}},
        // The shell's flight shows the aim's buttons; the side not aiming waits.
        {{Phase::Flight, Side::Yellow, 4}, kBoth,
         {"yellow up w", "yellow down x", "yellow fire d", "yellow centre a", "yellow up10 q", "yellow down10 z",
          "green up 8 waiting", "green down 2 waiting", "green fire 4 waiting", "green centre 6 waiting",
          "green up10 9 waiting", "green down10 3 waiting"}},
        {{Phase::Banner, Side::Green, 5}, kBoth, {"yellow continue  ", "green continue  "}},
        {{Phase::Shop, std::nullopt, 1}, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = listed(touchControls(c.phase, c.sides));
        EXPECT_EQ(got, c.want) << "phase " << static_cast<int>(c.phase.phase);
    }
}

TEST(TouchControls, SendTheDefaultKeyWhateverWasRebound) {
    // A reference to the shared bindings, so the rebind below really takes effect; `kept` is the
    // copy to restore from.
    Bindings& active = playerBindings();
    const Bindings kept = active;
    ASSERT_FALSE(active.rebind("shop.yellow.buy", "k").has_value());
    const std::vector<TouchControl> shop = touchControls({Phase::Shop, std::nullopt, 1}, {true, false});
    // Restored before the checks, because a failing ASSERT leaves the test at once and later tests
    // would run with "k" bound.
    active = kept;
    ASSERT_EQ(shop.size(), 3U);
    EXPECT_EQ(shop[2].key, "a");
    EXPECT_EQ(shop[2].name, "buy");
}

TEST(TouchControls, TextForThePageHoldsKeyCodesAndNamesWithSpaces) {
    const std::string text = touchControlsText(touchControls({Phase::Aiming, Side::Green, 3}, {false, true}));
    // The key travels as its decimal character code, 57 for "9" and 32 for a space, so a space key
    // cannot be mistaken for a separator. The name comes last on the line, which lets it hold
    // spaces, as "up 10" does.
    EXPECT_NE(text.find("green up10 57 0 up 10\n"), std::string::npos) << text;
    EXPECT_EQ(touchControlsText(touchControls({Phase::Banner, Side::Yellow, 9}, {true, false})),
              "yellow continue 32 0 end game\n");
}

}  // namespace
}  // namespace tarven
