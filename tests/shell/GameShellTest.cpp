/*
 * Plays short scripted games through GameShell::playOverLink and checks what it returns, says and
 * leaves behind. The typed keys drive a HeadlessMachine, the status callback collects every
 * StatusWords it is given, and QuietGuest stands at the other end of the link and notes its
 * closing. The checks run after the call has returned, on those three records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "StillLink.h"
#include "session/LeaveQuestion.h"
#include "shell/GameShell.h"

namespace tarven::test {
namespace {

// A guest always there that says nothing; whether it left, and whether it was closed.
class QuietGuest final : public net::HostLink, public StillLink {
public:
    explicit QuietGuest(bool left) : StillLink("the room"), left_(left) {}
    std::string waitingLine() const override { return "waiting"; }
    std::optional<std::uint64_t> takeReturn() override { return std::nullopt; }
    bool otherLeft() const override { return left_; }
    void close() override { closed = true; }
    // Public so that the test can read it once the game is over.
    bool closed = false;

private:
    bool left_;
};

struct LinkCase {
    const char* name;
    bool asksBeforeLeaving;
    std::vector<std::string> keys;  // past the banner, then Escape in the shop
    // Equals the number of keys in each case: one key is taken per poll, and the game ends with
    // the last.
    std::uint64_t polls;
    bool otherLeft;
};

class ShellOverALink : public ::testing::TestWithParam<LinkCase> {};

// The shell words what the link does and the question before leaving in the game's
// status, plays the game to its end and closes the link after it.
TEST_P(ShellOverALink, SaysTheLinkAndTheQuestionAndClosesTheLinkAfter) {
    const LinkCase& c = GetParam();
    HeadlessMachine machine;
    machine.typeKeys(c.keys);
    // Declared before the shell, whose callback holds a reference to it.
    std::vector<StatusWords> said;
    MenuOverlay menu([] { return std::vector<KeptGame>{}; });
    GameShell shell(menu, nullptr, [&said](const StatusWords& words) { said.push_back(words); });
    QuietGuest guest(c.otherLeft);

    const LinkGameEnd end = shell.playOverLink(machine, SessionAsked::host(guest, 5), c.asksBeforeLeaving);

    EXPECT_EQ(end.end.status, 0);
    EXPECT_EQ(end.end.polls, c.polls);
    EXPECT_EQ(end.otherLeft, c.otherLeft);
    EXPECT_EQ(end.saysWhy(), c.otherLeft);
    EXPECT_TRUE(guest.closed);
    const auto saidState = [&said](const std::string& state) {
        // Searches all that was said, because the words looked for may have been followed by
        // others before the game ended.
        return std::any_of(said.begin(), said.end(), [&state](const StatusWords& w) { return w.state == state; });
    };
    EXPECT_TRUE(saidState("playing with the room"));
    const bool asked = std::any_of(said.begin(), said.end(),
                                   [](const StatusWords& w) { return w.notice == LeaveQuestion::question(); });
    // Checked both ways: a game that should leave at once must not have shown the question at all.
    EXPECT_EQ(asked, c.asksBeforeLeaving);
}

// In the first case "x" passes the banner, one Escape brings up the question and the second
// answers it, which makes 3 polls. Without the question the first Escape already ends the game,
// after 2.
INSTANTIATE_TEST_SUITE_P(, ShellOverALink,
                         ::testing::Values(LinkCase{"ARoomAsksFirst", true, {"x", "\x1b", "\x1b"}, 3, false},
                                           LinkCase{"ANetworkGameLeavesAtOnce", false, {"x", "\x1b"}, 2, false},
                                           LinkCase{"TheOtherLeft", false, {"x", "\x1b"}, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameShell, AGameAtThisMachineAloneIsNoGameOverALink) {
    HeadlessMachine machine;
    MenuOverlay menu([] { return std::vector<KeptGame>{}; });
    GameShell shell(menu, nullptr, [](const StatusWords&) {});
    // A local session has no link to play over or to close, so the call must throw and not start a
    // game.
    EXPECT_THROW(shell.playOverLink(machine, SessionAsked::local(5), false), std::invalid_argument);
}

}  // namespace
}  // namespace tarven::test
