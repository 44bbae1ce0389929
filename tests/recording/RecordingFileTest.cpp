/*
 * Writes recordings in memory with RecordingWriter, reads them back with RecordingReader, and then
 * tries the files that hold them. The writer's polls leave it in two ways, as text through start,
 * flush and finish or as runs through take, and the tests hold both to the same result. Damaged
 * text is built by editing the output of goodRecording, so those cases depend on the exact lines
 * the writer makes. The later tests work in a temporary folder on naming, pruning and starting
 * kept games, and on a game's file that cannot be written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "recording/RecordingFiles.h"
#include "stream/RecordingFormat.h"
#include "recording/Replayer.h"

namespace tarven::test {
namespace {

// A recording of three polls, "a" on the second, then two more empty ones, in two blocks.
std::string goodRecording(bool finished = true) {
    RecordingWriter writer;
    std::string text = writer.start("1.0", 77);
    writer.poll("");
    writer.poll("a");
    text += writer.flush();
    // The length is given because the key begins with a zero byte; built from the bare literal,
    // the string would be empty and count as a poll without a key.
    writer.poll(std::string("\0H", 2));
    writer.poll("");
    writer.poll("");
    // Either call hands out the second block; only finish adds the end, after which the reader
    // accepts no more lines.
    text += finished ? writer.finish() : writer.flush();
    return text;
}

// Gives nothing when the text reads as a whole recording, else the reader's reason. close is asked
// only if feed succeeded, so the error comes from the first step that refused.
std::optional<std::string> readError(const std::string& text) {
    RecordingReader reader;
    if (reader.feed(text) && reader.close()) return std::nullopt;
    return reader.error();
}

TEST(RecordingFormat, WhatIsWrittenReadsBackBlockByBlockAndByteByByte) {
    const std::string text = goodRecording();
    // Each run is a count of empty polls and the key that ends them: one empty then "a", none then
    // the two-byte key, and 2 empties left over. That makes 1+1 + 0+1 + 2 = 5 polls.
    const Recording expected{"1.0", 77, {{1, "a"}, {0, std::string("\0H", 2)}}, 2, true};
    RecordingReader whole;
    ASSERT_TRUE(whole.feed(text) && whole.close());
    EXPECT_EQ(whole.recording(), expected);
    EXPECT_EQ(whole.recording().polls(), 5u);

    // Fed one byte at a time, the reader has to keep unfinished lines and blocks between calls.
    RecordingReader trickle;
    for (const char c : text) ASSERT_TRUE(trickle.feed(std::string_view(&c, 1)));
    EXPECT_TRUE(trickle.close());
    EXPECT_EQ(trickle.recording(), expected);
    // Pins the written form of a run: one empty poll, then the key's byte in hex, 61 for "a". The
    // changed key in the damage test is found by this same text.
    EXPECT_NE(text.find("\n1 61\n"), std::string::npos) << text;
}

// Polls with keys, runs without, a run cut by a take or a block in its middle.
const std::vector<std::string> kPolls = {"", "", "a", "", "", "", "b", "c", "", "", "", "d", "", ""};

// The same polls, taken as runs after the polls at `takesAfter` and added one run at a
// time, make the recording the text makes.
TEST(RecordingFormat, TheRunsTakenMakeTheRecordingTheTextMakes) {
    // With takes after 2, 3 and 4, the empty polls 3, 4 and 5 before "b" arrive in three separate
    // takes and must still add up to a single run of 3. An empty list leaves everything to the
    // take after the loop; 13 is the last poll, so that take then finds nothing new.
    for (const std::vector<std::size_t>& takesAfter :
         {std::vector<std::size_t>{}, {1}, {2, 3, 4}, {0, 4, 5, 6, 9, 12}, {13}}) {
        RecordingWriter runs, text;
        std::string file = text.start("1.0", 5);
        Recording added;
        for (std::size_t i = 0; i < kPolls.size(); ++i) {
            runs.poll(kPolls[i]);
            text.poll(kPolls[i]);
            if (std::find(takesAfter.begin(), takesAfter.end(), i) == takesAfter.end()) continue;
            for (const RecordedKey& run : runs.take()) added.add(run);
            // Flushed where the runs are taken, so the text's blocks are cut at the same polls.
            file += text.flush();
        }
        for (const RecordedKey& run : runs.take()) added.add(run);
        // take hands each run out once: with no poll in between, a second call is empty.
        EXPECT_TRUE(runs.take().empty());
        file += text.flush();
        RecordingReader reader;
        ASSERT_TRUE(reader.feed(file) && reader.close());
        // Compared field by field, since `added` was built from runs alone and never got a program
        // version or seed.
        EXPECT_EQ(added.keys, reader.recording().keys);
        EXPECT_EQ(added.emptyPollsAfter, reader.recording().emptyPollsAfter);
        EXPECT_EQ(added.polls(), kPolls.size());
        // Taking runs does not reset the writer's own count.
        EXPECT_EQ(runs.polls(), kPolls.size());
    }
}

// A recording that grows while its polls are read, as a peer's arrive, hands them out in
// order: the polls without a key read before the next key's run came count towards it.
TEST(RecordingFormat, ARecordingReadWhileItGrowsHandsOutEveryPollInOrder) {
    RecordingWriter writer;
    Recording growing;
    // Made while the recording is still empty. It has to keep its place as runs are added, and an
    // empty answer from nextPoll means only that there is nothing more yet.
    RecordingPolls reading(growing);
    std::vector<std::string> handed;
    for (std::size_t i = 0; i < kPolls.size(); ++i) {
        writer.poll(kPolls[i]);
        // Runs are passed on after polls 1, 4, 7, 10 and 13. The first batch is two empty polls,
        // read before "a" arrives; if its run then counted them afresh, they would be handed out
        // twice.
        if (i % 3 != 1) continue;
        for (const RecordedKey& run : writer.take()) growing.add(run);
        while (const std::optional<std::string> poll = reading.nextPoll()) handed.push_back(*poll);
    }
    for (const RecordedKey& run : writer.take()) growing.add(run);
    while (const std::optional<std::string> poll = reading.nextPoll()) handed.push_back(*poll);
    EXPECT_EQ(handed, kPolls);
}

TEST(RecordingFormat, OnlyCheckedBlocksCount) {
    const std::string text = goodRecording();
    RecordingReader reader;
    // Up to just before the second sum line: the first block's poll only.
    ASSERT_TRUE(reader.feed(text.substr(0, text.find("sum", text.find("sum") + 1))));
    // The first sum closes the opening lines, so the polls fed so far stand in a block whose sum
    // has not come, and none of them counts yet.
    EXPECT_EQ(reader.recording().polls(), 0u);
    // The same reader goes on from the middle of the file; the second sum line now admits the
    // first block's polls.
    ASSERT_TRUE(reader.feed(text.substr(text.find("sum", text.find("sum") + 1))));
    EXPECT_EQ(reader.recording().polls(), 5u);
}

TEST(RecordingFormat, DamagedFilesAreRefusedWithTheirReason) {
    const std::string good = goodRecording();
    std::string badSum = good;
    // Flipping the lowest bit of the first character after the last "sum " always gives a
    // different one, '0' becoming '1' for example, while the lines the sum covers stay as written.
    badSum[badSum.rfind("sum ") + 4] ^= 1;
    std::string changedKey = good;
    // "1 62" is a well-formed line for the key "b", so nothing but the checksum can tell that it
    // changed.
    changedKey.replace(changedKey.find("1 61"), 4, "1 62");
    // Has no end, so a line appended to it is judged as a poll and not refused for coming after
    // the end.
    const std::string unfinished = goodRecording(false);
    struct Case {
        const char* name;
        std::string text;
        std::string error;
    };
    // The error is a part to look for, not the whole message. The bad poll lines have no sum after
    // them, so they must be refused as they are read. Thirty-four hex digits make a key of 17
    // bytes, and eighteen nines still fit in 64 bits, so a limit must refuse that count, not an
    // overflow.
    const Case cases[] = {
        {"empty", "", "an empty file, not a Tarven recording"},
        {"another file", "P6\n320 200\n255\n", "not a Tarven recording"},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "not a Tarven recording"},
        {"one long line", std::string(5000, 'x'), "not a Tarven recording"},
        {"newer format", "tarven-recording 2\nprogram 2.0\nseed 1\nsum 00000000\n",
         "a recording of format version 2; this program reads version 1"},
        {"cut in a line", good.substr(0, good.size() - 3), "cut short after line"},
        {"cut after a line", good.substr(0, good.find("\n", good.rfind("end")) + 1), "cut short after line"},
        {"only the first line", "tarven-recording 1\n", "cut short after line 1"},
        {"bad checksum", badSum, "the checksum does not match"},
        {"a key changed", changedKey, "the checksum does not match"},
        {"no seed", "tarven-recording 1\nprogram 1.0\nsed 1\n", "line 3: no seed"},
        {"no program", "tarven-recording 1\nprograms\n", "line 2: no program version"},
        {"not a poll", unfinished.substr(0, unfinished.rfind("sum")) + "12 zz\n", "not a recorded poll"},
        {"a run of nothing", unfinished + "0\n", "not a recorded poll"},
        {"too long a key", unfinished + "0 " + std::string(34, 'a') + "\n", "not a recorded poll"},
        {"more than any game", unfinished + "999999999999999999\n", "not a recorded poll"},
        {"after the end", good + "3\n", "lines after the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> error = readError(c.text);
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.error), std::string::npos) << *error;
        // A reason stays on one line, even when the file it speaks of is binary or has many lines.
        EXPECT_EQ(error->find('\n'), std::string::npos);
    }
    EXPECT_FALSE(readError(unfinished));  // a killed program's file is whole
}

TEST(RecordingFormat, AFileIsNamedInItsError) {
    TempFolder folder;
    const auto path = folder.path() / "game.tarven";
    // The unnamed stream closes at the end of the statement, so the text is in the file before it
    // is read.
    std::ofstream(path) << "hello\n";
    EXPECT_EQ(readRecordingFile(path.string()).error, path.string() + ": not a Tarven recording");
    // What the system says of a file it cannot read.
    EXPECT_EQ(readRecordingFile((folder.path() / "none").string()).error,
              (folder.path() / "none").string() + ": cannot be read (No such file or directory)");
    EXPECT_EQ(readRecordingFile(folder.path().string()).error,
              folder.path().string() + ": cannot be read (Is a directory)");
    std::ofstream(path) << goodRecording();
    EXPECT_TRUE(readRecordingFile(path.string()).recording);
}

TEST(KeptGames, TheLastTenAreKeptAndNothingElseIsTouched) {
    TempFolder folder;
    std::tm when{};
    // tm counts years from 1900 and months from 0, so these values make 2026-12-24.
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 24;
    for (int i = 0; i < 12; ++i) {
        when.tm_sec = i;
        // The contents are no recording, yet these files still count among the ten.
        std::ofstream(folder.path() / keptGameName(when)) << i;
    }
    when.tm_sec = 11;
    std::ofstream(folder.path() / keptGameName(when, 2)) << "11-2";
    std::ofstream(folder.path() / keptGameName(when, 10)) << "11-10";
    std::ofstream(folder.path() / "my-best-game.tarven") << "mine";

    pruneKeptGames(folder.path(), 10);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        kept += isKeptGameName(entry.path().filename().string()) ? 1 : 0;
    }
    // Twelve names by second and two with a count make 14, so the four oldest go, seconds 00 to
    // 03. The player's own file name is not counted.
    EXPECT_EQ(kept, 10);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "2026-12-24_00-00-03.tarven"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "2026-12-24_00-00-04.tarven"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "2026-12-24_00-00-11-10.tarven"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "my-best-game.tarven"));
}

// A file of a kept game's name that holds no poll (a game that never began, as an older
// program left it) is not one of the ten, and goes once it cannot be a game beginning.
TEST(KeptGames, AFileWithoutAPollIsNoneOfTheTen) {
    TempFolder folder;
    std::tm when{};
    when.tm_year = 126;
    when.tm_mday = 1;
    for (int i = 0; i < 10; ++i) {
        when.tm_sec = i;
        std::ofstream(folder.path() / keptGameName(when)) << goodRecording();
    }
    const auto seedOnly = [] { return RecordingWriter().start("1.0", 3); };
    // A minute later than all ten games: if these four files counted, the four oldest games would
    // be pruned in their place.
    when.tm_min = 1;
    const auto oldEmpty = folder.path() / keptGameName(when, 1);
    const auto oldSeed = folder.path() / keptGameName(when, 2);
    const auto newEmpty = folder.path() / keptGameName(when, 3);
    const auto newSeed = folder.path() / keptGameName(when, 4);
    // The braces matter: with parentheses this would declare a variable named oldEmpty instead of
    // creating the file.
    std::ofstream{oldEmpty};
    std::ofstream{newEmpty};
    std::ofstream(oldSeed) << seedOnly();
    std::ofstream(newSeed) << seedOnly();
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    // Set after the files are written, because writing would bring the time back to now.
    std::filesystem::last_write_time(oldEmpty, longAgo);
    std::filesystem::last_write_time(oldSeed, longAgo);
    // Age plays no part in this answer, only in whether pruning removes the file.
    for (const auto& file : {oldEmpty, oldSeed, newEmpty, newSeed}) EXPECT_TRUE(holdsNoPoll(file)) << file;
    EXPECT_FALSE(holdsNoPoll(folder.path() / keptGameName(when, 5))) << "no file";

    pruneKeptGames(folder.path(), 10);
    when.tm_min = 0;
    when.tm_sec = 0;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / keptGameName(when))) << "the oldest game went for none";
    EXPECT_FALSE(std::filesystem::exists(oldEmpty));
    EXPECT_FALSE(std::filesystem::exists(oldSeed));
    EXPECT_TRUE(std::filesystem::exists(newEmpty)) << "a game beginning elsewhere lost its file";
    EXPECT_TRUE(std::filesystem::exists(newSeed));
}

TEST(KeptGames, NamesAreTheTimeAndACount) {
    for (const char* name : {"2026-12-24_18-05-59.tarven", "2026-12-24_18-05-59-2.tarven"}) {
        EXPECT_TRUE(isKeptGameName(name)) << name;
    }
    // In turn: another ending, seconds of one digit, a dash with no count after it, a space for
    // the underscore, and no time at all.
    for (const char* name : {"2026-12-24_18-05-59.txt", "2026-12-24_18-05-5.tarven", "2026-12-24_18-05-59-.tarven",
                             "2026-12-24 18-05-59.tarven", "best.tarven"}) {
        EXPECT_FALSE(isKeptGameName(name)) << name;
    }
}

TEST(KeptGames, ANewGameGetsAFileOfItsOwn) {
    TempFolder folder;
    std::string error;
    const auto first = startKeptGame(folder.path() / "recordings", error);
    // Usually starts within the same second as the first, so the time alone cannot keep the two
    // names apart. The test does not make the `recordings` folder itself.
    const auto second = startKeptGame(folder.path() / "recordings", error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(first->open() && second->open());
}

// What goes wrong with a game's file goes to the log the program gives, once, and the game
// goes on unrecorded: nothing is printed here.
TEST(GameRecording, AFileThatFailsIsToldToTheLogOnce) {
    TempFolder folder;
    const std::string nowhere = (folder.path() / "none" / "game.tarven").string();
    struct Case {
        std::string path;
        std::string told;
    };
    // The first path fails on opening, as its folder does not exist. The second opens, but Linux
    // answers each write to /dev/full with "no space left".
    const std::vector<Case> cases = {
        {nowhere, nowhere + ": No such file or directory; the game is not recorded"},
        {"/dev/full", "/dev/full: the recording stops here: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Declared before the recording, which holds a reference to it through the callback, and
        // so destroyed after it.
        std::vector<std::string> log;
        const std::unique_ptr<GameRecording> recording =
            recordInto(c.path, [&log](const std::string& line) { log.push_back(line); });
        for (int block = 0; block < 3; ++block) recording->write("polls\n");
        EXPECT_EQ(log, std::vector<std::string>{c.told});
    }
}

}  // namespace
}  // namespace tarven::test
