#pragma once
#include <functional>
#include <string>

#include "platform/LogLine.h"

namespace tarven::net {

// What the connection is doing, for the player: a line for the window's title, and
// whether it holds the game up (nobody has joined yet, the link is quiet, the game had to
// stop), when the player must see it over the picture too.
struct Status {
    std::string line;
    bool holdsGame = false;
};
using StatusLine = std::function<void(const Status&)>;
// A line for the program's log (the desktop's stderr), for whoever keeps one: what the link
// has to say (a peer that came back, one refused), and why a game had to stop. The
// session prints nothing itself.
using tarven::LogLine;

// How long a machine waits for a link that fell quiet. The game stands still on both
// machines meanwhile; tests shorten the grace.
struct Patience {
    double quietSeconds = 2.0;   // nothing heard for this long (ENet's pings included): quiet
    double graceSeconds = 60.0;  // quiet this long: the game ends
};

// Which keys a machine may give the game: its own side's, and those of neither side
// (Space on the banner, Escape in the shop). A key counts as a side's when some phase
// binds it to that side.
bool hostMayPress(const std::string& key);   // Yellow plays at the host
bool guestMayPress(const std::string& key);  // Green at the guest

}  // namespace tarven::net
