/*
 * Checks which seed and poll source each kind of session request carries, and that contradicting
 * ones throw std::invalid_argument. No session is started; the requests are built from a stub
 * link, an empty recording and a headless machine's keyboard.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "HeadlessPlatform.h"
#include "StillLink.h"
#include "recording/Replayer.h"
#include "session/SessionAsked.h"

namespace tarven::test {
namespace {

// A guest's link that carries nothing: only whether it watches matters here.
class GuestsLink final : public net::GuestLink, public StillLink {
public:
    explicit GuestsLink(bool watches) : watches_(watches) {}
    // Differs from the seed 3 used for the other kinds, so a guest's 41 can only have come from
    // the link.
    std::uint64_t seed() const override { return 41; }
    void reconnect(std::uint64_t) override {}
    std::uint64_t keysTaken() const override { return 0; }
    bool takeReturn() override { return false; }
    const std::optional<std::string>& refused() const override { return refused_; }
    bool watching() const override { return watches_; }

private:
    bool watches_;
    // Never filled in, but it has to be a member because refused() returns a reference to it.
    std::optional<std::string> refused_;
};

// Each kind says where its polls come from; an ask against its kind is refused as it is made.
TEST(SessionAsked, EachKindTakesItsOwnSourceAndRefusesWhatContradictsIt) {
    HeadlessPlatform machine{1};
    Recording recording;
    RecordingPolls polls(recording);
    GuestsLink playing(false), watching(true);

    EXPECT_EQ(SessionAsked::guest(playing).seed(), 41u) << "a guest plays the host's seed";
    EXPECT_EQ(SessionAsked::watcher(watching).kind(), SessionAsked::Kind::Watcher);
    EXPECT_THROW(SessionAsked::guest(watching), std::invalid_argument);
    EXPECT_THROW(SessionAsked::watcher(playing), std::invalid_argument);

    // The addresses are compared, so the request must point at this very keyboard and not at a
    // copy.
    EXPECT_EQ(SessionAsked::guest(playing).playedAt(machine.keyboard()).players(), &machine.keyboard());
    EXPECT_NO_THROW(SessionAsked::local(3).playedAt(machine.keyboard()));
    // A watcher and a replay get their polls elsewhere, so giving either a keyboard is a
    // contradiction.
    EXPECT_THROW(SessionAsked::watcher(watching).playedAt(machine.keyboard()), std::invalid_argument);
    EXPECT_THROW(SessionAsked::replay(polls, 3).playedAt(machine.keyboard()), std::invalid_argument);

    const SessionAsked replay = SessionAsked::replay(polls, 3, true);
    EXPECT_EQ(replay.replaying(), &polls);
    EXPECT_FALSE(replay.overLink());
    EXPECT_TRUE(replay.computer().empty());
}

}  // namespace
}  // namespace tarven::test
