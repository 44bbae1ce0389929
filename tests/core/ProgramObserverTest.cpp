// The program's observer: what its listeners are told, in which order, and that telling
// them changes nothing the game does.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "CallRecorder.h"
#include "FieldTestSupport.h"
#include "core/ProgramObserver.h"
#include "HeadlessPlatform.h"

namespace tarven::test {
namespace {

// Green buys a Tiny unit and drops all on its start point; Yellow's level shell takes them
// all, Green misses and has lost; Space ends the program.
std::vector<std::string> yellowWins() {
    std::vector<std::string> keys = {"2", "2", "2", "4", "2", "2", "2"};
    append(keys, "x", 6);
    append(keys, "4");
    for (int unit = 0; unit < 3; ++unit) {
        append(keys, "w", 20);
        append(keys, "s");
    }
    append(keys, "5", 4);
    append(keys, "d");
    append(keys, "4");
    append(keys, " ");
    return keys;
}

// Writes down everything it is told.
struct Diary : ProgramListener {
    std::vector<std::string> events;  // "started", "ended" and the phases, in order
    std::vector<ProgramPhase> phases;
    const GameState* state = nullptr;
    bool pollsSawTheStartedState = true;
    int polls = 0;
    std::optional<GameState> atEnd;

    void started(const GameState& s) override {
        events.emplace_back("started");
        state = &s;
    }
    void entered(const ProgramPhase& phase) override {
        events.emplace_back("entered");
        phases.push_back(phase);
    }
    void polling(const GameState& s) override {
        ++polls;
        pollsSawTheStartedState = pollsSawTheStartedState && &s == state;
    }
    void ended() override {
        events.emplace_back("ended");
        atEnd = *state;
    }
};

TEST(ProgramObserver, AListenerIsToldTheStartEveryPhaseEveryPollAndTheEnd) {
    HeadlessPlatform platform;
    platform.typeKeys(yellowWins());
    Diary diary;
    ProgramObserver observer;
    observer.add(diary);
    ASSERT_EQ(runHeadless(platform, observer), RunEnd::EndProgram);

    ASSERT_GE(diary.events.size(), 2u);
    EXPECT_EQ(diary.events.front(), "started");
    EXPECT_EQ(diary.events.back(), "ended");
    EXPECT_EQ(std::count(diary.events.begin(), diary.events.end(), "started"), 1);
    EXPECT_EQ(std::count(diary.events.begin(), diary.events.end(), "ended"), 1);
    const std::vector<ProgramPhase> expected = {
        {Phase::Shop, std::nullopt, 1},        {Phase::Placement, Side::Yellow, 2}, {Phase::Placement, Side::Green, 3},
        {Phase::Aiming, Side::Yellow, 4},      {Phase::Flight, Side::Yellow, 5},    {Phase::Aiming, Side::Green, 6},
        {Phase::Flight, Side::Green, 7},       {Phase::Banner, Side::Yellow, 8},
    };
    EXPECT_EQ(diary.phases, expected);
    // Every poll the machine had was one of the game's, each told with the live state.
    EXPECT_EQ(static_cast<std::uint64_t>(diary.polls), platform.polls());
    EXPECT_TRUE(diary.pollsSawTheStartedState);
    ASSERT_TRUE(diary.atEnd);
    EXPECT_FALSE(hasAliveUnit(*diary.atEnd, Side::Green));
    EXPECT_EQ(diary.atEnd->side(Side::Green).money, 0.0f);
}

struct Fault {};

struct EndCase {
    const char* name;
    std::vector<std::string> keys;
    bool faultAtTenthPoll;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ProgramEnd : public ::testing::TestWithParam<EndCase> {};

// The end comes once, after the start, with the state still there to read, whether the
// game ends itself, the keys run out or the machine throws mid-game.
TEST_P(ProgramEnd, IsToldOnceWithTheStateStillThere) {
    const EndCase& c = GetParam();
    HeadlessPlatform platform;
    platform.typeKeys(c.keys);
    platform.endWhenScriptDone(true);
    if (c.faultAtTenthPoll) {
        platform.onCall = [&platform](PlatformCall call) {
            if (call == PlatformCall::PollKey && platform.polls() == 9) throw Fault{};
        };
    }
    Diary diary;
    ProgramObserver observer;
    observer.add(diary);
    try {
        runHeadless(platform, observer);
    } catch (const Fault&) {
    }
    EXPECT_EQ(diary.events.front(), "started");
    EXPECT_EQ(diary.events.back(), "ended");
    EXPECT_EQ(std::count(diary.events.begin(), diary.events.end(), "ended"), 1);
    ASSERT_TRUE(diary.atEnd);
    EXPECT_EQ(diary.atEnd->side(Side::Yellow).money, 50.0f);
}

const EndCase kEndCases[] = {
    {"EscapeInTheShop", {"x", "\x1b"}, false},
    {"KeysRunOut", {"x", "x"}, false},
    {"AFaultInTheMachine", std::vector<std::string>(20, "x"), true},
};
INSTANTIATE_TEST_SUITE_P(ProgramObserver, ProgramEnd, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// A listener's key at `polling` is in the buffer when the machine has the poll.
TEST(ProgramObserver, AKeyPressedWhileThePollIsToldIsReadByThatPoll) {
    struct EscapeAtFirstPoll : ProgramListener {
        HeadlessPlatform& platform;
        explicit EscapeAtFirstPoll(HeadlessPlatform& p) : platform(p) {}
        void polling(const GameState&) override {
            if (platform.polls() == 0) platform.press("\x1b");
        }
    };
    HeadlessPlatform platform;
    EscapeAtFirstPoll escape(platform);
    ProgramObserver observer;
    observer.add(escape);
    EXPECT_EQ(runHeadless(platform, observer), RunEnd::EndProgram);
    EXPECT_EQ(platform.polls(), 1u);
}

TEST(ProgramObserver, ListenersAreToldInTheOrderAddedAndARemovedOneNothing) {
    struct Named : ProgramListener {
        std::string name;
        std::vector<std::string>& log;
        Named(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
        void started(const GameState&) override { log.push_back(name + " started"); }
        void entered(const ProgramPhase&) override { log.push_back(name + " entered"); }
        void ended() override { log.push_back(name + " ended"); }
    };
    std::vector<std::string> log;
    Named a("a", log), b("b", log), gone("gone", log), scoped("scoped", log);
    ProgramObserver observer;
    observer.add(a);
    observer.add(gone);
    observer.add(b);
    observer.remove(gone);
    {
        const ProgramObserver::Listening listening(observer, scoped);
    }
    EXPECT_FALSE(observer.empty());
    HeadlessPlatform platform;
    platform.typeKeys({"\x1b"});
    runHeadless(platform, observer);
    const std::vector<std::string> expected = {"a started", "b started", "a entered", "b entered", "a ended",
                                               "b ended"};
    EXPECT_EQ(log, expected);

    observer.remove(a);
    observer.remove(b);
    EXPECT_TRUE(observer.empty());
}

// The machine has the same calls, with the same arguments, in the same order, whether
// the program is followed or not.
TEST(ProgramObserver, ListenersChangeNothingTheGameDoes) {
    const auto calls = [](bool followed) {
        RecordingPlatform platform;
        platform.typeKeys(yellowWins());
        Diary diary;
        ProgramObserver observer;
        if (followed) observer.add(diary);
        runHeadless(platform, observer);
        return platform.calls;
    };
    const std::vector<RecordedCall> alone = calls(false);
    const std::vector<RecordedCall> followed = calls(true);
    ASSERT_EQ(alone.size(), followed.size());
    for (std::size_t i = 0; i < alone.size(); ++i) {
        ASSERT_TRUE(alone[i].kind == followed[i].kind && alone[i].args == followed[i].args &&
                    alone[i].text == followed[i].text)
            << "call " << i;
    }
}

}  // namespace
}  // namespace tarven::test
