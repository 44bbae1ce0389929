/*
 * Checks the table that turns a phase and a key string into a command, made of a side and an
 * action. Pad buttons are key strings as well, through padKey(), so the keyboard and the pads go
 * through the same find(). The first tests walk the defaults, the next ones rebind local copies
 * and look at what moved, stayed or was refused. The last one changes the shared playerBindings()
 * and has to put it back, because it shows that the shop does not read them.
 */
#include "input/Bindings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "input/KeyTable.h"
#include "headless/HeadlessMachine.h"
#include "shop/ShopCommands.h"
#include "TestSupport.h"

namespace tarven {
namespace {

// Typed as optional sides so that they fit a Command directly; kNeither marks commands that belong
// to no player, such as Quit and Continue.
constexpr std::optional<Side> kYellow = Side::Yellow, kGreen = Side::Green, kNeither = std::nullopt;

// An expected nullopt means the key has no job in that phase. The key is a std::string because
// some keys start with a zero byte, where a C string would end.
struct KeyCase {
    Phase phase;
    std::string key;
    std::optional<Command> expected;
};

// Every key keeps the job it has always had, in either case for letters, and nothing else
// has one.
TEST(DefaultBindings, AreTodaysKeys) {
    const Bindings bindings = Bindings::defaults();
    // The phase matters as much as the key: "a" buys in the shop, moves left in placement and
    // centres the aim. The capitals "X", "W" and "A" stand among the small letters to show that
    // case is ignored.
    const KeyCase cases[] = {
        {Phase::Shop, "w", Command{kYellow, Action::Up}},
        {Phase::Shop, "X", Command{kYellow, Action::Down}},
        {Phase::Shop, "a", Command{kYellow, Action::Buy}},
        {Phase::Shop, "8", Command{kGreen, Action::Up}},
        {Phase::Shop, "2", Command{kGreen, Action::Down}},
        {Phase::Shop, "4", Command{kGreen, Action::Buy}},
        {Phase::Shop, "\x1b", Command{kNeither, Action::Quit}},
        {Phase::Shop, "d", std::nullopt},
        {Phase::Shop, " ", std::nullopt},
        {Phase::Placement, "a", Command{kYellow, Action::Left}},
        {Phase::Placement, "W", Command{kYellow, Action::Up}},
        {Phase::Placement, "d", Command{kYellow, Action::Right}},
        {Phase::Placement, "x", Command{kYellow, Action::Down}},
        {Phase::Placement, "s", Command{kYellow, Action::Drop}},
        {Phase::Placement, "4", Command{kGreen, Action::Left}},
        {Phase::Placement, "8", Command{kGreen, Action::Up}},
        {Phase::Placement, "6", Command{kGreen, Action::Right}},
        {Phase::Placement, "2", Command{kGreen, Action::Down}},
        {Phase::Placement, "5", Command{kGreen, Action::Drop}},
        {Phase::Placement, "\x1b", std::nullopt},
        {Phase::Aiming, "A", Command{kYellow, Action::Centre}},
        {Phase::Aiming, "w", Command{kYellow, Action::Up}},
        {Phase::Aiming, "x", Command{kYellow, Action::Down}},
        {Phase::Aiming, "q", Command{kYellow, Action::Up10}},
        {Phase::Aiming, "z", Command{kYellow, Action::Down10}},
        {Phase::Aiming, "d", Command{kYellow, Action::Fire}},
        {Phase::Aiming, "6", Command{kGreen, Action::Centre}},
        {Phase::Aiming, "8", Command{kGreen, Action::Up}},
        {Phase::Aiming, "2", Command{kGreen, Action::Down}},
        {Phase::Aiming, "9", Command{kGreen, Action::Up10}},
        {Phase::Aiming, "3", Command{kGreen, Action::Down10}},
        {Phase::Aiming, "4", Command{kGreen, Action::Fire}},
        {Phase::Aiming, "s", std::nullopt},
        {Phase::Banner, " ", Command{kNeither, Action::Continue}},
        {Phase::Banner, "\x1b", std::nullopt},
        // Keys without a character match only themselves: up arrow is no 'H'.
        {Phase::Shop, std::string{'\0', 0x48}, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(bindings.find(c.phase, c.key), c.expected) << static_cast<int>(c.phase) << " '" << c.key << "'";
    }
}

// A button means the same for both sides and in every phase.
TEST(DefaultBindings, PadButtonsGiveTheirActionForEachSideInEachPhase) {
    const Bindings bindings = Bindings::defaults();
    // No side is stored here, as the loop below adds it: Shop with South must give Yellow's Buy
    // from Yellow's pad and Green's Buy from Green's.
    struct ButtonCase {
        Phase phase;
        PadButton button;
        std::optional<Action> action;  // for the pad's own side
    };
    const ButtonCase cases[] = {
        {Phase::Shop, PadButton::Up, Action::Up},
        {Phase::Shop, PadButton::Down, Action::Down},
        {Phase::Shop, PadButton::South, Action::Buy},
        {Phase::Shop, PadButton::Left, std::nullopt},
        {Phase::Shop, PadButton::Start, std::nullopt},
        {Phase::Placement, PadButton::Up, Action::Up},
        {Phase::Placement, PadButton::Down, Action::Down},
        {Phase::Placement, PadButton::Left, Action::Left},
        {Phase::Placement, PadButton::Right, Action::Right},
        {Phase::Placement, PadButton::South, Action::Drop},
        {Phase::Placement, PadButton::West, std::nullopt},
        {Phase::Aiming, PadButton::Up, Action::Up},
        {Phase::Aiming, PadButton::Down, Action::Down},
        {Phase::Aiming, PadButton::South, Action::Fire},
        {Phase::Aiming, PadButton::West, Action::Centre},
        {Phase::Aiming, PadButton::RightShoulder, Action::Up10},
        {Phase::Aiming, PadButton::LeftShoulder, Action::Down10},
        {Phase::Aiming, PadButton::East, std::nullopt},
    };
    for (Side side : kSides) {
        for (const ButtonCase& c : cases) {
            const std::optional<Command> got = bindings.find(c.phase, padKey(side, c.button));
            // The first branch is spelled out as an optional because a bare Command and nullopt
            // have no common type for the conditional.
            const std::optional<Command> want =
                c.action ? std::optional<Command>(Command{side, *c.action}) : std::nullopt;
            EXPECT_EQ(got, want) << "side " << static_cast<int>(side) << ", phase " << static_cast<int>(c.phase)
                                 << ", button " << static_cast<int>(c.button);
        }
        // Kept out of the table because the side is not the pad's own: South on either pad
        // continues for neither side.
        EXPECT_EQ(bindings.find(Phase::Banner, padKey(side, PadButton::South)), (Command{kNeither, Action::Continue}));
        EXPECT_EQ(bindings.find(Phase::Banner, padKey(side, PadButton::Start)), std::nullopt) << "the machine's";
    }
}

TEST(Rebinding, TakesTheKeyboardKeyAndKeepsThePadButton) {
    Bindings bindings = Bindings::defaults();
    // The name reads phase, side, action. rebind() answers nullopt when it accepts, and a value
    // when it refuses.
    EXPECT_EQ(bindings.rebind("shop.yellow.up", "i"), std::nullopt);
    EXPECT_EQ(bindings.find(Phase::Shop, "i"), (Command{kYellow, Action::Up}));
    // The new key replaces the old one instead of joining it, while the pad's button for the same
    // action stays.
    EXPECT_EQ(bindings.find(Phase::Shop, "w"), std::nullopt);
    EXPECT_EQ(bindings.find(Phase::Shop, padKey(Side::Yellow, PadButton::Up)), (Command{kYellow, Action::Up}));
    // Only that phase: 'w' still aims in battle.
    EXPECT_EQ(bindings.find(Phase::Aiming, "w"), (Command{kYellow, Action::Up}));
    // Commands without a side have two-part names. Escape already quits the shop, so giving a
    // command the key it has is no clash with itself.
    EXPECT_EQ(bindings.rebind("shop.quit", "escape"), std::nullopt);
    EXPECT_EQ(bindings.rebind("banner.continue", "enter"), std::nullopt);
    EXPECT_EQ(bindings.find(Phase::Banner, "\r"), (Command{kNeither, Action::Continue}));
}

TEST(Rebinding, RefusesTwoJobsForOneKeyAndWhatIsNoBinding) {
    // The first four rows clash with a key in use in the same phase, even across sides: "w" is
    // Yellow's, so Green cannot buy with it. The rows with "f" use a key that is free by default,
    // so it is the name that gets them refused. "battle" in a name stands for Phase::Aiming, where
    // "q" is taken.
    const struct {
        const char* name;
        const char* key;
    } refused[] = {
        {"shop.yellow.up", "x"},       // Yellow's down
        {"shop.yellow.up", "X"},       // the same key
        {"shop.green.buy", "w"},       // Yellow's up
        {"battle.yellow.fire", "q"},   // Yellow's up by 10
        {"shop.yellow.fire", "f"},     // no fire in the shop
        {"shop.purple.up", "f"},
        {"shop.yellow", "f"},
        {"shop.quit.now", "f"},
        {"lobby.yellow.up", "f"},
        {"shop.yellow.up", "ff"},
        {"shop.yellow.up", ""},
        {"shop.quit", "\x7f"},
    };
    for (const auto& r : refused) {
        // Fresh defaults for each row, so that a rebind wrongly accepted in one cannot affect the
        // next.
        Bindings bindings = Bindings::defaults();
        EXPECT_NE(bindings.rebind(r.name, r.key), std::nullopt) << r.name << " = " << r.key;
        // A refusal must leave the bindings as they were: the same number of them, and "w" still
        // moving Yellow up.
        EXPECT_EQ(bindings.all().size(), Bindings::defaults().all().size());
        EXPECT_EQ(bindings.find(Phase::Shop, "w"), (Command{kYellow, Action::Up})) << "nothing changed";
    }
}

// The game reads the default keys, whatever the player's bindings: a player's key is turned
// into its default at the machine (PlayerKeys), so that a recording means the same anywhere.
TEST(Rebinding, StaysOutOfTheGame) {
    // Each call starts from a new machine, so the two runs differ just in the player's bindings.
    // The shop does not return by itself here: running out of typed keys throws ScriptExhausted,
    // which is the expected end, and Yellow's row is read after it.
    const auto shopRowAfter = [](const std::vector<std::string>& keys) {
        test::Machine m;
        m.platform.typeKeys(keys);
        m.platform.endWhenScriptDone(true);
        EXPECT_THROW(runShop(m.platform, m.state), ScriptExhausted);
        return m.state.side(Side::Yellow).shopRow;
    };
    // By default "k" does nothing and "x" moves Yellow down, so this run makes one move.
    const float withDefaults = shopRowAfter({"k", "k", "x"});
    // If the shop read these bindings, the same keys would make two moves, one for each "k", and
    // none for "x".
    ASSERT_EQ(playerBindings().rebind("shop.yellow.down", "k"), std::nullopt);
    const float withRebinding = shopRowAfter({"k", "k", "x"});
    // The object is shared by the whole process, so later tests would otherwise find Yellow's down
    // on "k".
    playerBindings() = Bindings::defaults();
    EXPECT_EQ(withRebinding, withDefaults);
    // gameKey() takes the bindings as an argument, so the translation can be checked here without
    // touching the shared ones.
    EXPECT_EQ(gameKey(Bindings::defaults(), Phase::Shop, "k"), "") << "unbound: nothing";
}

}  // namespace
}  // namespace tarven
