/*
 * Turns a stretch of a recorded game into a GIF by replaying the recording from its first poll on
 * a headless machine. ClipTaker is tied to that run in two ways: as a listener it counts polls to
 * find where the clip begins and ends, and through onFrame it receives screens and passes them to
 * the GIF, timed on the virtual clock. The GIF is opened before the replay and closed after it
 * with the clip's length.
 */
#include "gif/GifReplay.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "gif/GifFile.h"
#include "headless/HeadlessMachine.h"
#include "platform/ProgramExit.h"
#include "headless/HeadlessReplay.h"

namespace tarven {

namespace {

constexpr std::int64_t kFrameCentiseconds = 4;

// Skips to the clip's start, then takes the frames the machine shows, up to its end.
class ClipTaker final : public ProgramListener {
public:
    ClipTaker(HeadlessMachine& machine, GifFile& gif, std::uint64_t fromPolls, std::uint64_t toPolls)
        : machine_(machine), gif_(gif), from_(fromPolls), to_(toPolls) {
        machine_.setSkipping(from_ > 0);
        // The callback keeps this object's address, so the taker has to stay in place for as long
        // as the machine shows frames.
        machine_.onFrame = [this](const Screen& screen) { frame(screen); };
    }
    void polling(const GameState&) override {
        // polls_ is compared before it is counted, so from_ is the first poll inside the clip and
        // to_ the first one outside: 250 and 500 take in polls 250 to 499.
        if (polls_ == from_) {
            machine_.setSkipping(false);
            start_ = machine_.clock();
            taking_ = true;
        }
        if (polls_++ == to_) throw ProgramExit{0};
    }
    std::int64_t centiseconds() const { return std::llround((machine_.clock() - start_) * 100.0); }
    bool took() const { return taking_; }

private:
    void frame(const Screen& screen) {
        if (!taking_) return;
        const std::int64_t at = centiseconds();
        if (at < next_) return;
        gif_.add(screen, at);
        // The next frame is due at the next multiple of 4, not 4 after this one, so late frames do
        // not add up to a drift: one taken at 10 makes 12 the next time.
        next_ = at - at % kFrameCentiseconds + kFrameCentiseconds;
    }

    HeadlessMachine& machine_;
    GifFile& gif_;
    std::uint64_t from_, to_;
    std::uint64_t polls_ = 0;
    double start_ = 0.0;
    bool taking_ = false;
    std::int64_t next_ = 0;
};

std::string length(std::int64_t centiseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(centiseconds) / 100.0);
    return text;
}

}  // namespace

Exit replayToGif(const Recording& recording, const GifClip& clip) {
    const auto polls = [](std::optional<int> seconds, std::uint64_t otherwise) {
        return seconds ? static_cast<std::uint64_t>(*seconds) * static_cast<std::uint64_t>(kPassesPerSecond) : otherwise;
    };
    const std::uint64_t whole = recording.polls();
    // An end past the recording is cut back to its last poll.
    const std::uint64_t from = polls(clip.from, 0), to = std::min(polls(clip.to, whole), whole);
    // This comes before the open, so a refused clip touches no file; a recording without polls is
    // refused here too.
    if (from >= whole) {
        return {kUsageErrorStatus, OutputStream::Stderr, "tarven: --from is past the end of the game\n"};
    }
    GifFile gif;
    if (!gif.open(clip.path, clip.scale)) {
        return {1, OutputStream::Stderr, "tarven: " + gif.error() + "\n"};
    }
    HeadlessMachine machine;
    ClipTaker taker(machine, gif, from, to);
    ProgramObserver observer;
    observer.add(taker);
    replayToEnd(machine, recording, observer);
    // The clock stands still once the replay is over, so this also counts the time the last frame
    // stayed on show.
    const std::int64_t lasted = taker.centiseconds();
    if (!gif.close(lasted)) {
        return {1, OutputStream::Stderr, "tarven: " + clip.path + ": " + gif.error() + "\n"};
    }
    std::error_code error;
    // With an error code the size query reports failure without throwing, and the summary then
    // says 0 bytes.
    const auto bytes = std::filesystem::file_size(clip.path, error);
    return {0, OutputStream::Stdout,
            "gif: " + clip.path + ", " + std::to_string(gif.width()) + "x" + std::to_string(gif.height()) + ", " +
                std::to_string(gif.frames()) + " frames, " + length(lasted) + ", " +
                std::to_string(error ? 0 : static_cast<std::uintmax_t>(bytes)) + " bytes\n"};
}

}  // namespace tarven
