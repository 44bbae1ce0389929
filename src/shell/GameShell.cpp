/*
 * Runs one game, watched, played at this machine or played over a link, while the menu, the keys
 * help and the status listen to one observer. The constructor joins them to it, then each of the
 * three calls completes what the game needs and returns once it is over. Over a link, the lambdas
 * given to the ask hold `this`, so the shell has to outlive the game.
 */
#include "shell/GameShell.h"

#include <stdexcept>
#include <utility>

#include "replay/ReplayControl.h"
#include "session/GameSession.h"

namespace tarven {

GameShell::GameShell(MenuOverlay& menu, KeysHelp* help, GameStatus::Shown shown)
    : status_(std::move(shown)), menu_(menu) {
    // The listenings are declared after `observer_` and `status_`, so they are destroyed first,
    // while both still stand.
    menuListens_.emplace(observer_, menu);
    if (help) helpListens_.emplace(observer_, *help);
    statusListens_.emplace(observer_, status_);
}

GameEnd GameShell::watch(const Recording& recording, FramebufferPlatform& machine,
                         const std::function<void(ReplayScrubber*)>& scrubbedBy) {
    return watchReplay(recording, machine, scrubbedBy, status_, menu_, observer_);
}

GameEnd GameShell::playHere(FramebufferPlatform& machine, std::uint64_t seed, const ComputerChoice& players,
                            RecordingSink* recording) {
    status_.setPlayers(players);
    SessionAsked asked = SessionAsked::local(seed, computerSidesFor(players));
    asked.playedAt(machine);
    asked.recording = recording;
    return playSession(machine, asked, observer_);
}

LinkGameEnd GameShell::playOverLink(FramebufferPlatform& machine, SessionAsked asked, bool asksBeforeLeaving) {
    if (!asked.overLink()) throw std::invalid_argument("a game over a link needs a host's, a guest's or a watcher's ask");
    const bool watching = asked.kind() == SessionAsked::Kind::Watcher;
    if (!watching) asked.playedAt(machine);
    if (!asked.status) {
        // A caller's own `status` is kept; only an empty one is filled in.
        asked.status = [this](const net::Status& s) { status_.setConnection(s.line, s.holdsGame); };
    }
    if (asksBeforeLeaving && !watching) {
        asked.askBeforeLeaving = [this](const std::string& question) { status_.ask(question); };
    }
    net::Link& link = asked.hostLink() ? static_cast<net::Link&>(*asked.hostLink())
                                       : static_cast<net::Link&>(*asked.guestLink());
    LinkGameEnd ended;
    ended.end = playSession(machine, asked, observer_);
    // Read before close(), so that it tells how the game left the link.
    ended.gone = link.gone();
    // Leaving on purpose: the room's other player hears of it at once.
    ended.otherLeft = link.otherLeft();
    link.close();
    return ended;
}

}  // namespace tarven
