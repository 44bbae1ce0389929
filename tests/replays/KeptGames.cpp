// The kept games: whole games recorded once and replayed in every test run, so that any
// change to what the game does, to its state, its pixels or the tones it asks for, shows
// at once, with the first poll at which the replay left the recorded course.
//
//   tarven_kept_games --check DIR   replays every NAME.tarven in DIR against NAME.course
//   tarven_kept_games --write DIR   records the fuzzer's seed games into DIR afresh (after
//                                   a change to the game that is meant)
#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CallRecorder.h"
#include "Invariants.h"
#include "KeyDriver.h"
#include "SeedGames.h"
#include "recording/GameDigest.h"
#include "recording/RecordingFiles.h"
#include "session/GameSession.h"

namespace fs = std::filesystem;
using namespace tarven;

namespace {

// How often the course is written down between the polls that read a key.
constexpr std::uint64_t kCheckpointEvery = 50;
// Only a write uses this, for both the platform and the session. A check takes its seed from the
// recording, so changing this leaves the games already kept as they are.
constexpr std::uint64_t kSeed = 1;

// Every call the game makes, folded into one number as it goes, and that number, with
// the digest of the state and the screen, at every checkpoint poll.
class CourseTracker : public test::CallLog {
public:
    // Only references to the screen and the state are kept, so both must outlive the tracker. They
    // are read afresh at every checkpoint.
    CourseTracker(Platform& inner, const Screen& screen, const FinalGameState& state)
        : test::CallLog(inner), screen_(screen), state_(state) {}

    std::map<std::uint64_t, std::uint64_t> checkpoints;  // poll -> course

    // The inner poll runs first, then every call logged since the previous poll is folded and the
    // log emptied, so each call counts once and the log stays short in a long game.
    std::string pollKey() override {
        std::string key = test::CallLog::pollKey();
        for (const test::RecordedCall& call : calls) fold(call);
        calls.clear();
        ++polls_;
        // The count is already raised, so polls are numbered from 1. A game whose only key comes
        // at poll 7 gets checkpoints at 7, 50, 100 and so on.
        if (!key.empty() || polls_ % kCheckpointEvery == 0) {
            const std::optional<GameState> state = state_.state();
            // The digest is mixed into the stored value only, never into hash_. The running number
            // thus depends on the calls alone, while the checkpoint also shows a state or screen
            // that differs at this poll.
            checkpoints[polls_] = hash_ ^ gameDigest(state.value_or(GameState{}), screen_);
        }
        return key;
    }

private:
    // Arguments go in by their bits, low byte first, so the slightest change in a float counts:
    // 1.0f is 0x3F800000 and gives the bytes 00, 00, 80, 3F. The closing 0xFF marks where one
    // call's text ends and the next call begins.
    void fold(const test::RecordedCall& call) {
        byte(static_cast<std::uint8_t>(call.kind));
        for (const float arg : call.args) {
            const auto bits = std::bit_cast<std::uint32_t>(arg);
            for (int shift = 0; shift < 32; shift += 8) byte(static_cast<std::uint8_t>(bits >> shift));
        }
        for (const char c : call.text) byte(static_cast<std::uint8_t>(c));
        byte(0xFF);
    }
    // One FNV-1a step: xor first, then multiply, wrapping at 64 bits. Changing the order or either
    // constant changes every checkpoint, so the kept courses would all have to be written again.
    void byte(std::uint8_t b) {
        hash_ ^= b;
        hash_ *= 1099511628211ull;
    }

    const Screen& screen_;
    const FinalGameState& state_;
    std::uint64_t hash_ = 14695981039346656037ull;
    std::uint64_t polls_ = 0;
};

struct Course {
    std::uint64_t polls = 0;
    std::uint64_t digest = 0;
    std::map<std::uint64_t, std::uint64_t> checkpoints;
};

// Two headed lines, then one line per checkpoint in rising poll order, as the map keeps them.
// readCourse expects exactly this order and reads the digests as hexadecimal.
std::string courseText(const Course& course) {
    std::ostringstream out;
    out << "polls " << course.polls << "\ndigest " << digestText(course.digest) << "\n";
    for (const auto& [poll, hash] : course.checkpoints) out << poll << " " << digestText(hash) << "\n";
    return out.str();
}

// A file that cannot be opened fails at the first read and gives no course, just as a wrong
// heading does. Checkpoint lines are read until one no longer parses, which is normally the end of
// the file.
std::optional<Course> readCourse(const fs::path& path) {
    std::ifstream in(path);
    Course course;
    std::string word, hex;
    if (!(in >> word >> course.polls) || word != "polls") return std::nullopt;
    if (!(in >> word >> hex) || word != "digest") return std::nullopt;
    course.digest = std::stoull(hex, nullptr, 16);
    std::uint64_t poll = 0;
    while (in >> poll >> hex) course.checkpoints[poll] = std::stoull(hex, nullptr, 16);
    return course;
}

// Replays on a fresh machine with the recording's own seed. The session wraps the machine and the
// tracker wraps the session, so the tracker sees the game's calls before the session does. The
// objects refer to one another, so they are declared in the order they depend on.
Course replayCourse(const Recording& recording) {
    HeadlessMachine machine;
    machine.recordTones(false);
    FinalGameState final;
    ProgramObserver observer;
    observer.add(final);
    RecordingPolls polls(recording);
    SessionAsked asked = SessionAsked::replay(polls, recording.seed);
    GameSession session(machine, asked, observer);
    CourseTracker tracker(session, machine.screen(), final);
    runHeadless(tracker, observer);
    const std::optional<GameState> state = final.state();
    return {session.polls(), gameDigest(state.value_or(GameState{}), machine.screen()), tracker.checkpoints};
}

// Where two courses part: "" when they do not.
std::string whereTheyPart(const Course& expected, const Course& replayed) {
    // Stays 0 when not even the first checkpoint agrees.
    std::uint64_t lastSame = 0;
    for (auto e = expected.checkpoints.begin(), r = replayed.checkpoints.begin();; ++e, ++r) {
        const bool expectedDone = e == expected.checkpoints.end();
        const bool replayedDone = r == replayed.checkpoints.end();
        if (expectedDone && replayedDone) break;
        if (expectedDone || replayedDone || e->first != r->first || e->second != r->second) {
            // The earlier of the two polls is named. If both agree at 50 and the replay then has
            // 73 where the record has 100, the message says it left by poll 73 and was still on
            // course at 50.
            const std::uint64_t at = expectedDone ? r->first : replayedDone ? e->first : std::min(e->first, r->first);
            return "left the recorded course by poll " + std::to_string(at) + " (on it still at poll " +
                   std::to_string(lastSame) + ")";
        }
        lastSame = e->first;
    }
    // Reached only when all checkpoints agree, so the replay ended sooner or later without a
    // checkpoint in between, as with 120 polls against 130.
    if (expected.polls != replayed.polls) {
        return "read " + std::to_string(replayed.polls) + " polls, not " + std::to_string(expected.polls) +
               " (on the recorded course still at poll " + std::to_string(lastSame) + ")";
    }
    // Catches a difference that arose after the last checkpoint.
    if (expected.digest != replayed.digest) {
        return "the final state or screen differs: digest " + digestText(replayed.digest) + ", not " +
               digestText(expected.digest);
    }
    return "";
}

bool check(const fs::path& folder) {
    std::vector<fs::path> games;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".tarven") games.push_back(entry.path());
    }
    // The order of a directory listing is unspecified; sorting keeps the report the same from run
    // to run.
    std::sort(games.begin(), games.end());
    // A folder without games fails, so a wrong path cannot pass as a good run.
    bool ok = !games.empty();
    if (games.empty()) std::printf("%s: no kept games\n", folder.c_str());
    for (const fs::path& game : games) {
        const std::string name = game.stem().string();
        const RecordingOrError read = readRecordingFile(game.string());
        // replace_extension changes the path it is called on, hence the copy.
        const std::optional<Course> expected = readCourse(fs::path(game).replace_extension(".course"));
        std::string problem;
        if (!read.recording) {
            problem = read.error;
        } else if (!expected) {
            problem = "no course to check it against (" + name + ".course)";
        } else {
            problem = whereTheyPart(*expected, replayCourse(*read.recording));
        }
        std::printf("%s: %s\n", name.c_str(), problem.empty() ? "on its recorded course" : problem.c_str());
        // A failed game does not stop the loop, so one run reports them all.
        ok = ok && problem.empty();
    }
    return ok;
}

struct TextSink : RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

bool write(const fs::path& folder) {
    fs::create_directories(folder);
    for (const fuzz::SeedGame& seed : fuzz::seedGames()) {
        TextSink sink;
        {
            fuzz::CheckedPlatform platform(kSeed);
            platform.machine().recordTones(false);
            fuzz::KeyDriver driver(platform.machine(), seed.bytes.data(), seed.bytes.size());
            platform.beforeCall = [&driver](PlatformCall which) { driver.beforeCall(which); };
            // A block for every second of play, on the clock of the game's passes.
            double passes = 0.0;
            SessionAsked asked = SessionAsked::local(kSeed);
            asked.recording = &sink;
            // Each reading moves the clock on by 1/250 second, so 250 readings make a second. With
            // no real time involved, the clock gives the same readings on a fast or a slow
            // computer.
            asked.clock = [&passes] { return (passes += 1.0) / 250.0; };
            ProgramObserver observer;
            observer.add(platform);
            GameSession session(platform, asked, observer);
            runHeadless(session, observer);
        }
        RecordingReader reader;
        // The session is gone by now, so the text is complete. A recording that does not read back
        // ends the write before this game's files are touched; those written earlier stay.
        if (!reader.feed(sink.text) || !reader.close()) return false;
        std::ofstream(folder / (seed.name + ".tarven")) << sink.text;
        // The course comes from replaying the text just parsed, through the same function a check
        // uses, and not from the fuzzer's run on its own platform.
        std::ofstream(folder / (seed.name + ".course")) << courseText(replayCourse(reader.recording()));
        std::printf("%s: %zu bytes, %llu polls\n", seed.name.c_str(), sink.text.size(),
                    static_cast<unsigned long long>(reader.recording().polls()));
    }
    return true;
}

}  // namespace

// Exits with 0 on success, 1 when a check or write fails and 2 on wrong arguments.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--check") return check(args[1]) ? 0 : 1;
    if (args.size() == 2 && args[0] == "--write") return write(args[1]) ? 0 : 1;
    std::fprintf(stderr, "usage: tarven_kept_games --check DIR | --write DIR\n");
    return 2;
}
