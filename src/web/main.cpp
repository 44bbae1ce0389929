#include <string>
#include <vector>

#include "computer/ComputerPlatform.h"
#include "core/Program.h"
#include "web/WebPage.h"
#include "web/WebPlatform.h"
#include "recording/GameDigest.h"
#include "recording/Recorder.h"
#include "recording/Replayer.h"

namespace {

// The game being played, kept for the page to save.
struct RecordingText : tarven::RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

// A game on the page, recorded as it goes, the computer playing the sides chosen.
[[noreturn]] void play(tarven::WebPlatform& platform, const tarven::ComputerChoice& players, RecordingText& recording,
                       tarven::ProgramObserver& observer) {
    const std::uint64_t seed = tarven::pageSeed();
    std::vector<tarven::ComputerSeat> seats;
    for (tarven::Side side : tarven::sidesOf(players.sides)) seats.push_back({side, players.strength});
    if (seats.empty()) {
        tarven::Recorder recorder(platform, seed, recording);
        tarven::runProgram(recorder, observer);
    }
    tarven::ComputerPlatform computer(platform, seats, seed);
    observer.add(computer);
    tarven::Recorder recorder(computer, seed, recording);
    tarven::runProgram(recorder, observer);
}

// How many polls a recording holds.
std::uint64_t pollsOf(const std::string& text) {
    tarven::RecordingReader reader;
    reader.feed(text);
    return reader.recording().polls();
}

}  // namespace

// One game after another, for the life of the page: each a fresh program with a new seed,
// or a recorded game to watch.
int main() {
    tarven::WebPage& page = tarven::WebPage::instance();
    page.install();
    for (;;) {
        tarven::WebPage::NextGame next = page.takeNextGame();
        std::optional<tarven::Recording> recording;
        if (next.recording) {
            tarven::RecordingReader reader;
            if (reader.feed(*next.recording) && reader.close()) {
                recording = reader.recording();
            } else {
                page.cannotWatch(*reader.error());
            }
        }
        RecordingText played;
        std::uint64_t digest = 0;
        std::uint64_t polls = 0;
        {
            tarven::WebPlatform platform(page);
            tarven::FinalGameState final;
            tarven::ProgramObserver observer;
            observer.add(final);
            std::optional<tarven::RecordingPolls> source;
            std::optional<tarven::Replayer> replayer;
            try {
                if (recording) {
                    // Played again at its own pace; Escape ends it.
                    source.emplace(*recording);
                    replayer.emplace(platform, recording->seed, *source, true);
                    tarven::runProgram(*replayer, observer);
                }
                play(platform, next.players, played, observer);
            } catch (const tarven::ProgramExit&) {
            }
            digest = tarven::gameDigest(final.state().value_or(tarven::GameState{}), platform.screen());
            polls = replayer ? replayer->polls() : pollsOf(played.text);
        }
        page.gameEnded(digest, polls, played.text);
        if (!page.gameAsked()) page.offerNewGame();
    }
}
