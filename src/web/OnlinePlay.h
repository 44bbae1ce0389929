#pragma once
#include <optional>
#include <string>

#include "recording/Recorder.h"
#include "shell/GameShell.h"
#include "web/WebPage.h"

namespace tarven {

// How an online game went: played to its end (or cut off), or not begun, and then why.
struct OnlineEnd {
    std::optional<GameEnd> end;
    // For the player: why no game was played, or why the one played stopped ("that room
    // is full", "the relay is gone"); empty for a game that ended itself.
    std::string why;
    // No game began because the relay could not be reached to take a seat back: the page
    // keeps the seat and the room in its address, for a reload to try again.
    bool seatKept = false;
};

// One game in a relay's room, in the page: the maker runs it (Yellow) and the guest
// (Green) and the watchers replay it, through the browser's WebSocket. The page is told
// of the seat (to keep it for the tab, and to show the invitation), and what the game's
// session says of the link as it goes, in its corner and through the shell's status. What
// the game read is recorded in `recording`.
OnlineEnd playOnline(WebPage& page, const WebPage::OnlineGame& asked, RecordingSink& recording, GameShell& shell);

}  // namespace tarven
