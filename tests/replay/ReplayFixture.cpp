/*
 * Supplies recordings to the replay tests, either by playing a new game or by reading a kept one.
 * A new game runs on a headless machine while its recording gathers in memory, and that text is
 * then parsed back. Both ways throw std::runtime_error when the recording can't be read.
 */
#include "ReplayFixture.h"

#include <stdexcept>

#include "computer/ComputerPlayers.h"
#include "headless/HeadlessMachine.h"
#include "session/GameSession.h"
#include "recording/RecordingFiles.h"

namespace tarven::test {

namespace {

struct TextSink : RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

// Presses Space a second into the banner, as a player who has seen it does.
class BannerEnder final : public HeadlessMachine {
public:
    using HeadlessMachine::HeadlessMachine;
    // Borrowed, and set after construction because the session itself needs the machine first;
    // pollKey allows for null until then.
    const GameSession* session = nullptr;
    std::string pollKey() override {
        const ComputerPlayers* computer = session ? session->computer() : nullptr;
        const ProgramPhase* phase = computer ? computer->phase() : nullptr;
        // The count moves only during the banner, and the equality makes poll 250 the single one
        // that presses Space.
        if (phase && phase->phase == Phase::Banner && ++bannerPolls_ == 250) press(" ");
        return HeadlessMachine::pollKey();
    }

private:
    int bannerPolls_ = 0;
};

}  // namespace

Recording computerGame(std::uint64_t seed, int thinkPolls) {
    BannerEnder machine(seed);
    machine.recordTones(false);
    Pace pace = Pace::human();
    pace.thinkPolls = thinkPolls;
    TextSink sink;
    double clock = 0.0;
    {
        SessionAsked asked = SessionAsked::local(seed, {{Side::Yellow, Strength::Easy}, {Side::Green, Strength::Normal}}, pace);
        asked.recording = &sink;
        // Time advances 0.01 per call instead of following the real clock, so the machine's load
        // can't alter it.
        asked.clock = [&clock] { return clock += 0.01; };
        ProgramObserver observer;
        GameSession session(machine, asked, observer);
        machine.session = &session;
        runHeadless(session, observer);
    }
    // The session's block has closed by now, so anything written up to its destruction is in the
    // text.
    RecordingReader reader;
    if (!reader.feed(sink.text) || !reader.close()) throw std::runtime_error(reader.error().value_or("unread"));
    return reader.recording();
}

Recording keptGame(const std::string& name) {
    RecordingOrError read = readRecordingFile(std::string(TARVEN_KEPT_REPLAYS) + "/" + name + ".tarven");
    if (!read.recording) throw std::runtime_error(read.error);
    return *read.recording;
}

}  // namespace tarven::test
