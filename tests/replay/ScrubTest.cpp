#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "ReplayFixture.h"
#include "headless/HeadlessMachine.h"
#include "recording/GameDigest.h"
#include "menu/KeptGameList.h"
#include "replay/ReplayControl.h"

namespace tarven {
namespace {

using Tones = std::vector<std::pair<float, float>>;  // frequency, ticks

// Where a replay stands once it has read `polls` polls and asks for the next: the digest
// of its state and screen then, and every tone it asks for from there to the end.
struct Landing {
    std::uint64_t digest = 0;
    Tones tones;
    bool operator==(const Landing&) const = default;
};

Tones tonesFrom(const HeadlessMachine& machine, std::size_t first) {
    Tones tones;
    for (std::size_t i = first; i < machine.tones().size(); ++i) {
        tones.emplace_back(machine.tones()[i].frequencyHz, machine.tones()[i].ticks);
    }
    return tones;
}

// Calls `at` at every poll with the state and the polls read before it.
class AtPoll final : public ProgramListener {
public:
    explicit AtPoll(std::function<void(const GameState&)> at) : at_(std::move(at)) {}
    void polling(const GameState& state) override { at_(state); }

private:
    std::function<void(const GameState&)> at_;
};

// The recording played from its start to its end, seen at `polls`.
Landing playedTo(const Recording& recording, std::uint64_t polls) {
    HeadlessMachine machine;
    RecordingPolls source(recording);
    Landing landing;
    std::uint64_t read = 0;
    std::size_t tonesBefore = 0;
    AtPoll probe([&](const GameState& state) {
        if (read++ != polls) return;
        landing.digest = gameDigest(state, machine.screen());
        tonesBefore = machine.tones().size();
    });
    ProgramObserver observer;
    observer.add(probe);
    SessionAsked game = SessionAsked::replay(source, recording.seed);
    playSession(machine, game, observer);
    landing.tones = tonesFrom(machine, tonesBefore);
    return landing;
}

// The recording scrubbed: played to `from`, sent to `to` from there, and played on to its end.
Landing jumped(const Recording& recording, const ReplayMarks& marks, std::uint64_t from, std::uint64_t to) {
    HeadlessMachine machine;
    ReplayControl control(recording, marks, machine);
    Landing landing;
    bool sent = false, landed = false;
    std::size_t tonesBefore = 0;
    AtPoll probe([&](const GameState& state) {
        if (!sent && control.place() == from) {
            sent = true;
            control.jumpTo(to);
        } else if (sent && !landed && !control.jumping()) {
            EXPECT_EQ(control.place(), to);
            EXPECT_FALSE(machine.skipping());
            landed = true;
            landing.digest = gameDigest(state, machine.screen());
            tonesBefore = machine.tones().size();
        }
    });
    ProgramObserver observer;
    observer.add(probe);
    control.play(false, observer);
    EXPECT_TRUE(landed) << "from " << from << " to " << to;
    landing.tones = tonesFrom(machine, tonesBefore);
    return landing;
}

// Every shop visit and some shots, picked by a seeded die, and the end.
std::vector<std::uint64_t> targetsOf(const ReplayMarks& marks) {
    std::vector<std::uint64_t> targets = marks.shops;
    std::mt19937 die(7);
    for (int i = 0; i < 4 && !marks.shots.empty(); ++i) targets.push_back(marks.shots[die() % marks.shots.size()]);
    targets.push_back(marks.polls - 1);
    // A shop visit that the recording cuts off at its start is past its last poll.
    for (std::uint64_t& target : targets) target = std::min(target, marks.polls - 1);
    return targets;
}

void checkJumps(const Recording& recording) {
    const ReplayMarks marks = markReplay(recording);
    ASSERT_GT(marks.polls, 2u);
    for (std::uint64_t target : targetsOf(marks)) {
        SCOPED_TRACE("to poll " + std::to_string(target) + " of " + std::to_string(marks.polls));
        const Landing played = playedTo(recording, target);
        if (target < marks.polls - 2) {
            EXPECT_EQ(jumped(recording, marks, marks.polls - 2, target), played) << "back";
        }
        if (target > 0) {
            EXPECT_EQ(jumped(recording, marks, 0, target), played) << "forward";
        }
    }
}

TEST(ReplayJump, LandsWherePlayingGoesInAComputersGame) {
    const Recording game = test::computerGame(11, 150);
    const ReplayMarks marks = markReplay(game);
    EXPECT_GE(marks.shops.size(), 2u);
    EXPECT_GE(marks.shots.size(), 10u);
    EXPECT_GT(marks.banner, 0u);
    checkJumps(game);
}

TEST(ReplayJump, LandsWherePlayingGoesInTheKeptGames) {
    for (const char* name : {"whole-game-banner", "yellow-wins-banner", "steady-heavy", "bursts-type-ahead"}) {
        SCOPED_TRACE(name);
        checkJumps(test::keptGame(name));
    }
}

// The keys, one after another from the start of a game, and where each leaves the replay.
TEST(ReplayKeys, EachKeyDoesWhatItSays) {
    const Recording game = test::computerGame(11, 150);
    const ReplayMarks marks = markReplay(game);
    ASSERT_GE(marks.shops.size(), 2u);
    HeadlessMachine machine;
    ReplayControl control(game, marks, machine);
    const auto bound = [&control] { return control.timeline().at * static_cast<double>(control.marks().polls); };
    struct Step {
        ReplayKey key;
        double speed;
        bool holding;
        std::uint64_t to;
    };
    const std::uint64_t last = marks.polls - 1;
    const Step steps[] = {
        {ReplayKey::PauseResume, 1, true, 0},
        {ReplayKey::Faster, 2, true, 0},
        {ReplayKey::Faster, 4, true, 0},
        {ReplayKey::Faster, 8, true, 0},
        {ReplayKey::Faster, 16, true, 0},
        {ReplayKey::Faster, 16, true, 0},  // no faster than 16x
        {ReplayKey::PauseResume, 16, false, 0},
        {ReplayKey::NextShot, 16, false, marks.shots[0] > 0 ? marks.shots[0] : marks.shots[1]},
        {ReplayKey::NextShop, 16, false, marks.shops[1]},
        {ReplayKey::PreviousShop, 16, false, marks.shops[0]},
        {ReplayKey::End, 16, false, last},  // paused there, but going there yet
        {ReplayKey::Start, 16, true, 0},
        {ReplayKey::Slower, 8, true, 0},
        {ReplayKey::Slower, 4, true, 0},
        {ReplayKey::Slower, 2, true, 0},
        {ReplayKey::Slower, 1, true, 0},
        {ReplayKey::Slower, 0.5, true, 0},
        {ReplayKey::Slower, 0.25, true, 0},
        {ReplayKey::Slower, 0.25, true, 0},  // no slower than 1/4x
    };
    for (const Step& step : steps) {
        control.press(step.key);
        EXPECT_EQ(machine.speed(), step.speed);
        EXPECT_EQ(control.holding(), step.holding);
        EXPECT_NEAR(bound(), static_cast<double>(step.to), 0.5);
    }
    EXPECT_EQ(control.words(), "replay 0:00 of " + playLength(marks.polls) + ", 1/4x, paused");
}

}  // namespace
}  // namespace tarven
