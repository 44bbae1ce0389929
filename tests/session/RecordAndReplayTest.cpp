/*
 * Plays a scripted game on a headless platform while its recording goes to memory, then feeds that
 * recording to a second session and compares the two lists of platform calls. RecordedGame makes
 * the first run and ReplayedGame the second. Both do their work in the constructor, so a test only
 * reads results afterwards. Between them the text passes through parsed(), which turns the written
 * blocks back into a Recording. Further tests cut the text short, type keys during a replay, and
 * record on two machines with different seeds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CallRecorder.h"
#include "HeadlessPlatform.h"
#include "recording/GameDigest.h"
#include "session/GameSession.h"

namespace tarven::test {
namespace {

// Blocks stay separate so that text(n) can stand for a recording whose writing stopped after n of
// them. With three blocks, text(2) joins the first two, and the default joins them all.
struct TextSink : RecordingSink {
    std::vector<std::string> blocks;
    void write(std::string_view block) override { blocks.emplace_back(block); }
    std::string text(std::size_t firstBlocks = SIZE_MAX) const {
        std::string all;
        for (std::size_t i = 0; i < blocks.size() && i < firstBlocks; ++i) all += blocks[i];
        return all;
    }
};

// A text cut off after a whole block must pass feed() and close() as well; it differs only in
// coming back with `finished` false. A bad text marks the test as failed but still returns what
// was read.
Recording parsed(const std::string& text) {
    RecordingReader reader;
    EXPECT_TRUE(reader.feed(text) && reader.close()) << reader.error().value_or("");
    return reader.recording();
}

bool sameCall(const RecordedCall& a, const RecordedCall& b) {
    return a.kind == b.kind && a.args == b.args && a.text == b.text;
}

// The index of the first call that differs, or -1 when the first `count` calls agree.
long firstDifference(const std::vector<RecordedCall>& a, const std::vector<RecordedCall>& b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // A missing call counts as a difference, so lists of 5 and 3 calls that agree so far give
        // 3 when count is 5, and neither list is read past its end.
        if (i >= a.size() || i >= b.size() || !sameCall(a[i], b[i])) return static_cast<long>(i);
    }
    return -1;
}

// A whole game to the banner, with keys the game ignores: Green buys a Tiny unit and drops all on its start point, Yellow's level
// shell takes them, Green misses and has lost.
std::vector<std::string> wholeGame() {
    std::vector<std::string> keys = {"2", "2", "2", "4", "2", "2", "2"};
    keys.insert(keys.end(), 6, "x");
    keys.emplace_back("4");
    for (int unit = 0; unit < 3; ++unit) {
        keys.insert(keys.end(), 20, "w");
        keys.emplace_back("s");
    }
    keys.insert(keys.end(), 4, "5");
    for (std::string key : {"", "", "d", "q", "", "4", "\x1b"}) keys.push_back(key);
    // The length is given because this key begins with a NUL byte; without it the string would
    // come out empty.
    keys.emplace_back("\0H", 2);
    keys.emplace_back(" ");
    return keys;
}

// What a game did on the headless machine: every call, and where it ended.
struct Run {
    CallLog* log = nullptr;
    std::vector<RecordedCall> calls;
    std::uint64_t digest = 0;
};

// The session, observer and log live only as long as the constructor, so what the tests need is
// copied into the fields before it returns.
struct RecordedGame {
    HeadlessPlatform machine{5};
    TextSink sink;
    double clock = 0.0;
    std::vector<RecordedCall> calls;
    std::uint64_t digest = 0;

    RecordedGame() {
        machine.typeKeys(wholeGame());
        FinalGameState final;
        ProgramObserver observer;
        observer.add(final);
        // Every poll moves this clock on 0.1 s: a block every ten polls.
        SessionAsked asked = SessionAsked::local(4242);
        asked.recording = &sink;
        // The step is added before the time is returned, so the first reading is 0.1 and the
        // second 0.2. No real time enters, however slow the test machine is.
        asked.clock = [this] { return clock += 0.1; };
        GameSession session(machine, asked, observer);
        // The game runs on the log, which stands in front of the session, so the calls noted are
        // the ones the game itself makes.
        CallLog log(session);
        EXPECT_EQ(runHeadless(log, observer), RunEnd::EndProgram);
        calls = log.calls;
        digest = gameDigest(*final.state(), machine.screen());
    }
};

struct ReplayedGame {
    HeadlessPlatform machine{77};  // another seed: the recording's must win
    std::vector<RecordedCall> calls;
    std::uint64_t digest = 0;
    Replayer::End end{};
    std::uint64_t polls = 0;

    // The seed and the polls both come from the recording, and no keys are typed on this machine.
    // How the run ended is kept in `end` and not checked here, because a whole recording and a cut
    // one end differently.
    explicit ReplayedGame(const Recording& recording) {
        FinalGameState final;
        ProgramObserver observer;
        observer.add(final);
        RecordingPolls source(recording);
        SessionAsked asked = SessionAsked::replay(source, recording.seed, true);
        GameSession session(machine, asked, observer);
        CallLog log(session);
        runHeadless(log, observer);
        calls = log.calls;
        digest = gameDigest(*final.state(), machine.screen());
        end = session.replayEnd();
        polls = session.polls();
    }
};

TEST(RecordAndReplay, AReplayMakesEveryCallTheRecordedGameMade) {
    const RecordedGame recorded;
    ASSERT_GT(recorded.sink.blocks.size(), 3u);
    const Recording recording = parsed(recorded.sink.text());
    EXPECT_EQ(recording.seed, 4242u);
    EXPECT_TRUE(recording.finished);

    const ReplayedGame replayed(recording);
    // The sizes are compared too, since the next check looks only as far as the recorded calls go
    // and would not see extra ones in the replay.
    EXPECT_EQ(replayed.calls.size(), recorded.calls.size());
    EXPECT_EQ(firstDifference(recorded.calls, replayed.calls, recorded.calls.size()), -1);
    EXPECT_EQ(replayed.digest, recorded.digest);
    EXPECT_EQ(replayed.end, Replayer::End::NotYet);  // the game ended itself, at the banner
    EXPECT_EQ(replayed.polls, recording.polls());
}

TEST(RecordAndReplay, ARecordingCutOffAfterAnyBlockReplaysUpToThere) {
    const RecordedGame recorded;
    const std::size_t blocks = recorded.sink.blocks.size();
    // With eight blocks this keeps 1, 4 and 7. The last block is left out each time, so the
    // recording never reads as finished.
    for (const std::size_t kept : {std::size_t{1}, blocks / 2, blocks - 1}) {
        SCOPED_TRACE(kept);
        const Recording recording = parsed(recorded.sink.text(kept));
        EXPECT_FALSE(recording.finished);
        const ReplayedGame replayed(recording);
        EXPECT_EQ(replayed.end, Replayer::End::RecordingUsedUp);
        EXPECT_EQ(replayed.polls, recording.polls());
        // Everything up to the poll the recording could not answer is as it was.
        const std::size_t upToLastPoll = replayed.calls.size();
        ASSERT_LT(upToLastPoll, recorded.calls.size());
        EXPECT_EQ(firstDifference(recorded.calls, replayed.calls, upToLastPoll), -1);
    }
}

TEST(RecordAndReplay, ThePlayersKeysDoNotReachAReplayedGameButEscapeEndsIt) {
    const RecordedGame recorded;
    const Recording recording = parsed(recorded.sink.text());
    HeadlessPlatform machine{1};
    machine.typeKeys({"", "4", "x", "d", "s", "", "\x1b"});
    RecordingPolls source(recording);
    SessionAsked asked = SessionAsked::replay(source, recording.seed, true);
    ProgramObserver observer;
    GameSession session(machine, asked, observer);
    CallLog log(session);
    EXPECT_EQ(runHeadless(log), RunEnd::EndProgram);
    EXPECT_EQ(session.replayEnd(), Replayer::End::Escape);
    // Six typed keys stand before Escape, so six polls are counted before the replay is ended.
    EXPECT_EQ(session.polls(), 6u);
    EXPECT_EQ(firstDifference(recorded.calls, log.calls, log.calls.size()), -1);
}

TEST(RecordAndReplay, TheGameDrawsItsNumbersFromTheSeedTheRecorderWritesDown) {
    // Two machines with different seeds record the same game when given the same seed, and
    // neither machine is asked for a number.
    TextSink first, second;
    std::vector<float> drawn[2];
    for (int run = 0; run < 2; ++run) {
        HeadlessPlatform machine{static_cast<std::uint64_t>(run + 10)};
        machine.typeKeys({"\x1b"});
        int machineDraws = 0;
        // This counts only what reaches the machine. The log below sees the game's own requests,
        // so the session must have answered those itself.
        machine.onCall = [&machineDraws](PlatformCall call) { machineDraws += call == PlatformCall::RandomUnit; };
        double clock = 0.0;
        SessionAsked asked = SessionAsked::local(31);
        asked.recording = run == 0 ? &first : &second;
        asked.clock = [&clock] { return clock; };
        ProgramObserver observer;
        GameSession session(machine, asked, observer);
        CallLog log(session);
        runHeadless(log);
        for (const RecordedCall& call : log.callsOf(PlatformCall::RandomUnit)) drawn[run].push_back(call.args[0]);
        EXPECT_EQ(machineDraws, 0);
    }
    // Without a fair number of draws, two empty lists would pass as equal.
    EXPECT_GT(drawn[0].size(), 100u);
    EXPECT_EQ(drawn[0], drawn[1]);
    EXPECT_EQ(first.text(), second.text());
    EXPECT_EQ(parsed(first.text()).seed, 31u);
}

}  // namespace
}  // namespace tarven::test
