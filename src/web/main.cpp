#include <cstdint>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computer/ComputerPlayers.h"
#include "menu/KeysHelp.h"
#include "menu/MenuOverlay.h"
#include "recording/RecordingFiles.h"
#include "shell/GameShell.h"
#include "stream/RecordingFormat.h"
#include "web/OnlinePlay.h"
#include "web/TouchControls.h"
#include "web/WebPage.h"
#include "web/WebPlatform.h"

namespace {

// The game being played, kept for the page to save.
struct RecordingText : tarven::RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

// The games played on the page, newest first, as many as the desktop keeps: the menu
// offers them to watch.
class PageGames {
public:
    void keep(std::string text, std::uint64_t polls, const std::string& when) {
        games_.push_front({std::to_string(++count_), when, tarven::playLength(polls), std::move(text)});
        if (games_.size() > static_cast<std::size_t>(tarven::kKeptGames)) games_.pop_back();
    }
    std::vector<tarven::KeptGame> list() const {
        std::vector<tarven::KeptGame> out;
        for (const Game& g : games_) out.push_back({g.source, g.when, g.length});
        return out;
    }
    const std::string* text(const std::string& source) const {
        for (const Game& g : games_) {
            if (g.source == source) return &g.text;
        }
        return nullptr;
    }

private:
    struct Game {
        std::string source, when, length, text;
    };
    std::deque<Game> games_;
    unsigned count_ = 0;
};

// "2026-12-24 18:05", the local time now.
std::string localMinute() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// The side a seat in a room plays: the maker's Yellow, a guest's Green; a watcher none.
std::optional<tarven::Side> sideOf(tarven::online::Role role) {
    switch (role) {
        case tarven::online::Role::Maker: return tarven::Side::Yellow;
        case tarven::online::Role::Guest: return tarven::Side::Green;
        case tarven::online::Role::Watcher: break;
    }
    return std::nullopt;
}

// How long a first visit's hint stays, as long as the desktop's first run's.
constexpr double kHintSeconds = 10.0;

// A touch screen's buttons follow the program: the actions of the phase on screen, for the
// sides that `sides` gives people.
class ControlsOnPage final : public tarven::ProgramListener {
public:
    ControlsOnPage(tarven::WebPage& page, tarven::TouchSides sides) : page_(page), sides_(sides) {}
    void entered(const tarven::ProgramPhase& phase) override {
        page_.showControls(tarven::touchControlsText(tarven::touchControls(phase, sides_)));
    }
    void ended() override { page_.showControls(""); }

private:
    tarven::WebPage& page_;
    tarven::TouchSides sides_;
};

// The sides the people play: those the computer does not, in a room the page's own seat.
tarven::TouchSides peopleOf(tarven::ComputerSides computer) {
    using tarven::ComputerSides;
    return {computer == ComputerSides::None || computer == ComputerSides::Green,
            computer == ComputerSides::None || computer == ComputerSides::Yellow};
}
tarven::TouchSides seatOf(tarven::online::Role role) {
    const std::optional<tarven::Side> side = sideOf(role);
    return {side == tarven::Side::Yellow, side == tarven::Side::Green};
}

// What the player must know of a game, in the page's title and over the picture.
tarven::GameStatus::Shown statusOn(tarven::WebPage& page) {
    return [&page](const tarven::StatusWords& words) { page.showStatus(words); };
}

}  // namespace

// One game after another, for the life of the page: each a fresh program with a new seed,
// a recorded game to watch, or a game in a relay's room.
int main() {
    tarven::WebPage& page = tarven::WebPage::instance();
    page.install();
    PageGames kept;
    // The page's relay is where the page came from: it offers online play.
    tarven::MenuOverlay menu([&kept] { return kept.list(); }, true);
    // An online game is never held (the other machine would wait on this one): F1 shows
    // the keys of the page's side over it instead.
    tarven::KeysHelp help;
    page.setOverlayMenu(&menu);
    // A first visit says where the keys are, as the desktop's first run does, over the
    // games that begin meanwhile (the page's first is replaced by the one its address asks for).
    const std::optional<double> hintEnds =
        page.firstVisit() ? std::optional<double>(page.now() + kHintSeconds) : std::nullopt;
    for (;;) {
        tarven::WebPage::NextGame next = page.takeNextGame();
        if (hintEnds && page.now() < *hintEnds) {
            page.showHint(next.online ? "F1: keys" : "F1: keys and menu", *hintEnds - page.now());
        }
        std::optional<tarven::Recording> recording;
        if (next.recording) {
            tarven::RecordingReader reader;
            if (reader.feed(*next.recording) && reader.close()) {
                recording = reader.recording();
            } else {
                page.cannotWatch(*reader.error());
            }
        }
        // A game watched can be shared while it plays.
        if (recording) page.shareable(tarven::recordingInOneBlock(*recording));
        RecordingText played;
        const std::string began = localMinute();
        tarven::GameEnd end;
        std::string why;  // no game, or a game stopped: why, for the player
        if (next.online) {
            help.setSide(sideOf(next.online->role));
            page.setOverlayMenu(&help);
            tarven::GameShell shell(menu, &help, statusOn(page));
            ControlsOnPage controls(page, seatOf(next.online->role));
            const tarven::ProgramObserver::Listening controlsListen(shell.observer(), controls);
            const tarven::OnlineEnd online = tarven::playOnline(page, *next.online, played, shell);
            page.setOverlayMenu(&menu);
            if (online.end) end = *online.end;
            why = online.why;
        } else {
            tarven::WebPlatform platform(page);
            tarven::GameShell shell(menu, nullptr, statusOn(page));
            // A recorded game plays itself: no buttons.
            ControlsOnPage controls(page, recording ? tarven::TouchSides{} : peopleOf(next.players.sides));
            const tarven::ProgramObserver::Listening controlsListen(shell.observer(), controls);
            if (recording) {
                // Played again at its own pace, scrubbed by its keys and timeline; Escape ends it.
                const auto scrubbedBy = [&page](tarven::ReplayScrubber* scrubber) { page.setReplayScrubber(scrubber); };
                end = shell.watch(*recording, platform, scrubbedBy);
            } else {
                // Recorded as it goes, the computer playing the sides chosen.
                end = shell.playHere(platform, tarven::pageSeed(), next.players, &played);
            }
        }
        page.showStatus({});  // the game is over: nothing of it to tell
        if (!played.text.empty()) kept.keep(played.text, end.polls, began);
        // What the menu chose ended the game.
        if (const std::optional<tarven::MenuChoice> choice = menu.takeChoice()) {
            const std::string* text = choice->watch ? kept.text(*choice->watch) : nullptr;
            if (choice->online) {
                page.playOnline();
            } else if (text != nullptr) {
                page.askToWatch(*text);
            } else {
                page.askForGame(choice->players);
            }
        }
        page.gameEnded(played.text);
        if (!played.text.empty()) {
            tarven::RecordingReader reader;
            reader.feed(played.text);
            reader.close();
            page.shareable(tarven::recordingInOneBlock(reader.recording()));
        }
        if (!page.gameAsked()) page.offerNewGame(why);
    }
}
