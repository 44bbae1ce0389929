#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "computer/ComputerPlatform.h"
#include "play/PlayGame.h"
#include "recording/RecordingFormat.h"
#include "web/WebPage.h"
#include "web/WebPlatform.h"

namespace {

// The game being played, kept for the page to save.
struct RecordingText : tarven::RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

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
        {
            tarven::WebPlatform platform(page);
            std::optional<tarven::RecordingPolls> source;
            tarven::GameToPlay game;
            if (recording) {
                // Played again at its own pace; Escape ends it.
                source.emplace(*recording);
                game.seed = recording->seed;
                game.replay = &*source;
                game.escapeEndsReplay = true;
            } else {
                // Recorded as it goes, the computer playing the sides chosen.
                game.seed = tarven::pageSeed();
                game.recording = &played;
                game.computer = tarven::seatsFor(next.players);
            }
            tarven::playGame(platform, game);
        }
        page.gameEnded(played.text);
        if (!page.gameAsked()) page.offerNewGame();
    }
}
