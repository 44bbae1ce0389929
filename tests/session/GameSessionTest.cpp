// The game as the mains build it: one generator for every number the game draws, whatever
// wraps the machine, a recording that replays to the same end, and how the program ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HeadlessPlatform.h"
#include "TempFolder.h"
#include "session/GameSession.h"
#include "platform/ProgramExit.h"
#include "recording/GameDigest.h"
#include "recording/RecordingFiles.h"

namespace tarven::test {
namespace {


struct TextSink : RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

Recording parsed(const std::string& text) {
    RecordingReader reader;
    EXPECT_TRUE(reader.feed(text) && reader.close()) << reader.error().value_or("");
    return reader.recording();
}

// Space on the banner, as the person at the machine presses it.
struct SpaceOnTheBanner : ProgramListener {
    HeadlessPlatform& machine;
    bool banner = false;
    explicit SpaceOnTheBanner(HeadlessPlatform& m) : machine(m) {}
    void entered(const ProgramPhase& phase) override { banner = phase.phase == Phase::Banner; }
    void polling(const GameState&) override {
        if (banner && machine.keyBuffer().size() == 0) machine.press(" ");
    }
};

// A whole game the computer plays against itself to the banner, on a machine of its own
// seed, recorded.
struct ComputerGame {
    HeadlessPlatform machine;
    TextSink sink;
    FinalGameState final;
    GameEnd end;
    int machineDraws = 0;

    ComputerGame(std::uint64_t machineSeed, std::uint64_t gameSeed) : machine(machineSeed) {
        machine.recordTones(false);
        machine.onCall = [this](PlatformCall call) { machineDraws += call == PlatformCall::RandomUnit; };
        SpaceOnTheBanner space(machine);
        ProgramObserver observer;
        observer.add(final);
        observer.add(space);
        SessionAsked game = SessionAsked::local(gameSeed, {{Side::Yellow, Strength::Easy}, {Side::Green, Strength::Easy}});
        game.recording = &sink;
        end = playSession(machine, game, observer);
        EXPECT_FALSE(observer.empty());  // the caller's listeners stay
        observer.remove(space);
        observer.remove(final);
        EXPECT_TRUE(observer.empty());  // the computer has left
    }
    std::uint64_t digest() const { return gameDigest(final.state().value_or(GameState{}), machine.screen()); }
};

TEST(GameSession, EveryNumberComesFromTheGamesSeedAndNoneFromTheMachine) {
    const ComputerGame first(3, 21), second(4, 21), other(3, 22);
    EXPECT_EQ(first.end.status, 0);
    EXPECT_EQ(first.machineDraws, 0);
    EXPECT_EQ(second.machineDraws, 0);
    const Recording recorded = parsed(first.sink.text);
    EXPECT_EQ(recorded.seed, 21u);
    EXPECT_TRUE(recorded.finished);
    EXPECT_EQ(recorded.polls(), first.end.polls);
    // The machine's own seed changes nothing; the game's changes the game.
    EXPECT_EQ(parsed(second.sink.text), recorded);
    EXPECT_EQ(second.digest(), first.digest());
    EXPECT_NE(parsed(other.sink.text).keys, recorded.keys);
}

TEST(GameSession, AGameRecordedWithTheComputerReplaysToItsEnd) {
    const ComputerGame played(3, 21);
    const Recording recording = parsed(played.sink.text);

    HeadlessPlatform machine(99);
    machine.recordTones(false);
    int machineDraws = 0;
    machine.onCall = [&machineDraws](PlatformCall call) { machineDraws += call == PlatformCall::RandomUnit; };
    FinalGameState final;
    ProgramObserver observer;
    observer.add(final);
    RecordingPolls polls(recording);
    SessionAsked replay = SessionAsked::replay(polls, recording.seed);
    const GameEnd end = playSession(machine, replay, observer);

    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.replay, Replayer::End::NotYet);  // the game ended itself, on the banner
    EXPECT_EQ(end.polls, played.end.polls);
    EXPECT_EQ(gameDigest(final.state().value_or(GameState{}), machine.screen()), played.digest());
    EXPECT_EQ(machineDraws, 0);
}

struct EndCase {
    const char* name;
    std::vector<std::string> keys;   // typed one a poll
    std::optional<int> exitAtPoll;   // the machine ends the program there with status 3
    bool replayOfOnePoll;            // the game's polls come from a recording of one empty poll
    bool escapeEndsReplay;
    int status;
    std::uint64_t polls;
    Replayer::End replay;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class GameEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(GameEnds, WithTheProgramsStatusThePollsReadAndTheReplaysEnd) {
    const EndCase& c = GetParam();
    HeadlessPlatform machine;
    machine.typeKeys(c.keys);
    if (c.exitAtPoll) {
        machine.onCall = [&machine, &c](PlatformCall call) {
            if (call == PlatformCall::PollKey && machine.polls() + 1 == static_cast<std::uint64_t>(*c.exitAtPoll)) {
                throw ProgramExit{3};
            }
        };
    }
    Recording onePoll;
    onePoll.emptyPollsAfter = 1;
    RecordingPolls polls(onePoll);
    const SessionAsked game = c.replayOfOnePoll ? SessionAsked::replay(polls, 5, c.escapeEndsReplay) : SessionAsked::local(5);
    const GameEnd end = playSession(machine, game);
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.polls, c.polls);
    EXPECT_EQ(end.replay, c.replay);
}

const EndCase kEndCases[] = {
    {"EscapeInTheShop", {"x", "\x1b"}, std::nullopt, false, false, 0, 2, Replayer::End::NotYet},
    {"TheMachineEndsIt", {"x", "x", "x", "x", "x"}, 4, false, false, 3, 3, Replayer::End::NotYet},
    {"TheReplayIsUsedUp", {}, std::nullopt, true, false, 0, 1, Replayer::End::RecordingUsedUp},
    {"EscapeEndsTheReplay", {"\x1b"}, std::nullopt, true, true, 0, 0, Replayer::End::Escape},
};
INSTANTIATE_TEST_SUITE_P(GameSession, GameEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The files in a folder, by name, each with its size.
std::vector<std::pair<std::string, std::uintmax_t>> filesIn(const std::filesystem::path& folder) {
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.emplace_back(entry.path().filename().string(), entry.file_size());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A program that ends before the game reads its first poll (a window that cannot open, or
// is closed at once) is no game: it leaves no file, empty or not, among the kept games,
// and pushes none of the last ten out. A game that read a poll is kept, and the oldest goes.
TEST(GameSession, AGameIsKeptOnlyOnceItHasReadItsFirstPoll) {
    TempFolder folder;
    std::tm when{};  // long before the game played here
    when.tm_year = 100;
    when.tm_mday = 1;
    for (int i = 0; i < kKeptGames; ++i) {
        when.tm_sec = i;
        RecordingWriter writer;
        std::ofstream out(folder.path() / keptGameName(when));
        out << writer.start("1.0", 1);
        writer.poll("");
        out << writer.flush();
    }
    const auto tenBefore = filesIn(folder.path());
    const std::filesystem::path mine = folder.path() / "mine.tarven";
    std::ofstream(mine) << "an older game of mine";

    for (const PlatformCall failsAt : {PlatformCall::SetGraphicsMode, PlatformCall::PollKey}) {
        for (const bool kept : {true, false}) {
            HeadlessPlatform machine;
            machine.onCall = [failsAt](PlatformCall call) {
                if (call == failsAt) throw ProgramExit{1};
            };
            const std::unique_ptr<GameRecording> recording = kept ? keepGameIn(folder.path(), {}) : recordInto(mine, {});
            SessionAsked game = SessionAsked::local(5);
            game.recording = recording.get();
            EXPECT_EQ(playSession(machine, game).status, 1);
            EXPECT_EQ(recording->path(), std::filesystem::path());
        }
        auto now = filesIn(folder.path());
        std::erase_if(now, [](const auto& file) { return file.first == "mine.tarven"; });
        EXPECT_EQ(now, tenBefore);
        EXPECT_EQ(std::filesystem::file_size(mine), 21u) << "a failed start replaced the file of --record";
    }

    HeadlessPlatform machine;
    machine.typeKeys({"\x1b"});
    const std::unique_ptr<GameRecording> recording = keepGameIn(folder.path(), {});
    SessionAsked game = SessionAsked::local(5);
    game.recording = recording.get();
    EXPECT_EQ(playSession(machine, game).status, 0);
    const auto after = filesIn(folder.path());
    ASSERT_EQ(after.size(), tenBefore.size() + 1);  // mine and the ten last
    EXPECT_EQ(std::count(after.begin(), after.end(), tenBefore.front()), 0) << "the oldest stayed";
    const RecordingOrError read = readRecordingFile(recording->path().string());
    ASSERT_TRUE(read.recording) << read.error;
    EXPECT_EQ(read.recording->polls(), 1u);
    EXPECT_TRUE(read.recording->finished);
}

}  // namespace
}  // namespace tarven::test
