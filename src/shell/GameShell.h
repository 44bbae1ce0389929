#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "computer/ComputerChoice.h"
#include "core/ProgramObserver.h"
#include "menu/GameStatus.h"
#include "menu/KeysHelp.h"
#include "menu/MenuOverlay.h"
#include "platform/FramebufferPlatform.h"
#include "recording/Recorder.h"
#include "platform/ReplayScrub.h"
#include "session/SessionAsked.h"
#include "stream/RecordingFormat.h"

namespace tarven {

// How a game over a link went, its link closed after it.
struct LinkGameEnd {
    GameEnd end;
    bool otherLeft = false;           // the other player left on purpose
    std::optional<std::string> gone;  // the link could not go on, ever: why
    // The game had to stop, or the other player left: the machine says why after it.
    bool saysWhy() const { return end.status != 0 || otherLeft; }
};

// What stands round one game, in the window and on the page alike: the menu and the keys
// help follow its program (to list the keys of the phase on screen), and its status says
// in words what the picture does not (`shown` puts them in the title and over the
// picture). The game is one of a kind: watched, played here, or played over a link. The
// caller's own listeners go on `observer()` before the game.
class GameShell {
public:
    // `help`: none where F1 shows only the menu.
    GameShell(MenuOverlay& menu, KeysHelp* help, GameStatus::Shown shown);
    GameShell(const GameShell&) = delete;
    GameShell& operator=(const GameShell&) = delete;

    ProgramObserver& observer() { return observer_; }
    GameStatus& status() { return status_; }

    // A recorded game watched at `machine`, scrubbed by its keys and timeline
    // (`scrubbedBy` is handed the replay, and none once it is over). Escape ends it.
    GameEnd watch(const Recording& recording, FramebufferPlatform& machine,
                  const std::function<void(ReplayScrubber*)>& scrubbedBy);
    // A new game of `seed` at `machine`, the computer playing the sides `players` gives it,
    // recorded in `recording` if any.
    GameEnd playHere(FramebufferPlatform& machine, std::uint64_t seed, const ComputerChoice& players,
                     RecordingSink* recording);
    // A game over a link as `asked` (a host's, a guest's or a watcher's), its players at
    // `machine` unless it is a watcher's. What the link does goes to the status, through
    // `asked.status` where the caller words it (else as the link says it). With
    // `asksBeforeLeaving`, Escape in the shop is asked first over the picture (never a
    // watcher's: its keys end nothing). The link is closed after the game.
    LinkGameEnd playOverLink(FramebufferPlatform& machine, SessionAsked asked, bool asksBeforeLeaving);

private:
    GameStatus status_;
    ProgramObserver observer_;
    MenuOverlay& menu_;
    std::optional<ProgramObserver::Listening> menuListens_;
    std::optional<ProgramObserver::Listening> helpListens_;
    std::optional<ProgramObserver::Listening> statusListens_;
};

}  // namespace tarven
