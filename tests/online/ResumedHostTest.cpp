#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HeadlessPlatform.h"
#include "StillLink.h"
#include "core/ProgramObserver.h"
#include "headless/HeadlessReplay.h"
#include "platform/ProgramExit.h"
#include "session/GameSession.h"
#include "recording/GameDigest.h"
#include "stream/StreamCuts.h"

namespace tarven::net {
namespace {

// The room of a maker that takes its game up again: the guest is there, says nothing,
// and what the host sends is kept.
class KeptRoom final : public HostLink, public test::StillLink {
public:
    explicit KeptRoom(Recording stream) : test::StillLink("the room"), stream_(std::move(stream)) {}
    void send(const Message& message) override { sent.push_back(message); }
    std::string waitingLine() const override { return "waiting"; }
    std::optional<std::uint64_t> takeReturn() override { return std::nullopt; }
    const Recording& resumedStream() const override { return stream_; }

    std::vector<Message> sent;

private:
    Recording stream_;
};

// The state's digest as the game's poll number `at` finds it.
class DigestAt final : public ProgramListener {
public:
    explicit DigestAt(std::uint64_t at) : at_(at) {}
    void polling(const GameState& state) override {
        if (++polls_ == at_) digest = stateDigest(state);
    }
    std::optional<std::uint64_t> digest;

private:
    std::uint64_t at_;
    std::uint64_t polls_ = 0;
};

// The first `polls` polls of a recording.
Recording firstPolls(const Recording& whole, std::uint64_t polls) {
    Recording part;
    part.seed = whole.seed;
    for (const RecordedKey& run : runsFrom(whole, 0)) {
        const std::uint64_t in = pollsIn(run);
        if (part.polls() + in <= polls) {
            part.add(run);
        } else {
            part.add({polls - part.polls(), ""});
            break;
        }
    }
    return part;
}

// A maker's page reloaded halfway through a game: its game, rebuilt from the room's stream,
// stands where the first one stood, and sends on from there, never again what the room has.
TEST(ResumedHost, AGameTakenUpAgainStandsWhereItStoodAndSendsOnlyWhatFollows) {
    const std::optional<Recording> whole = readReplay(TARVEN_REPLAYS "/whole-game-banner.tarven", {});
    ASSERT_TRUE(whole);
    for (const std::uint64_t cut : {std::uint64_t{1}, whole->polls() / 3, whole->polls() - 1}) {
        SCOPED_TRACE(cut);
        DigestAt original(cut + 1);
        {
            test::HeadlessPlatform machine;
            RecordingPolls polls(*whole);
            SessionAsked game = SessionAsked::replay(polls, whole->seed);
            ProgramObserver observer;
            observer.add(original);
            playSession(machine, game, observer);
        }
        ASSERT_TRUE(original.digest);

        KeptRoom room(firstPolls(*whole, cut));
        DigestAt resumed(cut + 1);
        test::HeadlessPlatform machine;
        // The first poll that reaches the machine is the first one played live.
        machine.onCall = [](PlatformCall call) {
            if (call == PlatformCall::PollKey) throw ProgramExit{0};
        };
        SessionAsked game = SessionAsked::host(room, whole->seed);
        ProgramObserver observer;
        observer.add(resumed);
        playSession(machine, game, observer);
        EXPECT_EQ(resumed.digest, original.digest);
        for (const Message& message : room.sent) {
            if (const auto* polls = std::get_if<Polls>(&message)) {
                EXPECT_GE(polls->from, cut);
            }
        }
    }
}

}  // namespace
}  // namespace tarven::net
