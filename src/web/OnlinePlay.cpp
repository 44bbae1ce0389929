#include "web/OnlinePlay.h"

#include <emscripten.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "session/GameSession.h"
#include "stream/RoomCode.h"
#include "online/RoomLinks.h"
#include "web/WebChannel.h"
#include "web/WebPlatform.h"

namespace tarven {

namespace {

// What a game online has to say besides its status, on the browser's console.
void logLine(const std::string& line) { std::fprintf(stderr, "tarven: %s\n", line.c_str()); }

const char* roleName(online::Role role) {
    switch (role) {
        case online::Role::Maker: return "maker";
        case online::Role::Guest: return "guest";
        case online::Role::Watcher: return "watcher";
    }
    return "";
}

// The page keeps the seat for the tab and the browser, puts the room in its address and
// shows the invitation (the maker's: the page's own address, which serves the game) or the
// room watched.
void tellSeated(const online::Seat& seat) {
    EM_ASM({ TarvenPage.onlineSeated(UTF8ToString($0), UTF8ToString($1), UTF8ToString($2), UTF8ToString($3)); },
           roleName(seat.role), seat.code.c_str(), seat.token.c_str(), seat.url.c_str());
}

// What the session says of the link: in the page's corner, and as the game's
// status (the title, and over the picture while it holds the game up).
class PageStatus {
public:
    explicit PageStatus(GameStatus& status) : status_(status) {}
    void operator()(const net::Status& status) {
        last_ = status.line;
        status_.setConnection(status.line, status.holdsGame);
        EM_ASM({ TarvenPage.onlineStatus(UTF8ToString($0)); }, status.line.c_str());
    }
    const std::string& last() const { return last_; }
    // A question asked over the picture: for the page's, before it leaves a game.
    LeaveQuestion::Ask asker() {
        return [this](const std::string& question) { status_.ask(question); };
    }

private:
    GameStatus& status_;
    std::string last_;
};

// While it lives, a game the page asks for asks the player first whether to leave this one.
class AsksBeforeLeaving {
public:
    AsksBeforeLeaving(WebPage& page, WebPage::Question show) : page_(page) { page_.askBeforeLeaving(std::move(show)); }
    ~AsksBeforeLeaving() { page_.askBeforeLeaving({}); }
    AsksBeforeLeaving(const AsksBeforeLeaving&) = delete;
    AsksBeforeLeaving& operator=(const AsksBeforeLeaving&) = delete;

private:
    WebPage& page_;
};

// How a game in the room went: the other player leaving ends it as a finished one, and
// says so; a game cut off says the link's last word.
OnlineEnd ended(const LinkGameEnd& game, const PageStatus& status) {
    if (game.end.status == 0) {
        return {game.end, game.otherLeft ? "the game is over: " + game.gone.value_or("") : std::string()};
    }
    return {game.end, status.last()};
}

// Whether a link's error is the relay's word that the seat is no more (the room is gone,
// or the seat not in it), rather than a relay out of reach or refusing for now.
bool seatGone(const online::RoomError& error) {
    using Why = online::RoomGone::Why;
    if (!error.gone) return false;
    for (const Why why : {Why::NoSuchRoom, Why::Full, Why::Ended, Why::Abandoned, Why::Closing, Why::Version,
                          Why::BadSeat, Why::Left}) {
        if (*error.gone == why) return true;
    }
    return false;
}

// No game: why, and whether the page keeps the seat it asked with, for a reload to try
// again (the relay was out of reach, rather than saying the seat is no more).
OnlineEnd noGame(const WebPage::OnlineGame& asked, const online::RoomError& error) {
    return {std::nullopt, error.words, !asked.token.empty() && !seatGone(error)};
}

OnlineEnd hostGame(WebPage& page, const WebPage::OnlineGame& asked, const std::string& url, RecordingSink& recording,
                   GameShell& shell, PageStatus& status) {
    online::RoomError error;
    std::unique_ptr<online::RoomHostLink> link =
        asked.token.empty() ? online::RoomHostLink::make(webChannels(), url, pageSeed(), error)
                            : online::RoomHostLink::rejoin(webChannels(), {url, asked.code, asked.token, asked.role}, error);
    if (!link) return noGame(asked, error);
    tellSeated(link->seat());
    WebPlatform platform(page);
    const AsksBeforeLeaving before(page, status.asker());
    SessionAsked game = SessionAsked::host(*link, link->seed());
    game.recording = &recording;
    game.status = std::ref(status);
    game.log = logLine;
    return ended(shell.playOverLink(platform, std::move(game), true), status);
}

OnlineEnd guestGame(WebPage& page, const WebPage::OnlineGame& asked, const std::string& url, RecordingSink& recording,
                    GameShell& shell, PageStatus& status) {
    online::RoomError error;
    std::unique_ptr<online::RoomGuestLink> link =
        asked.token.empty()
            ? online::RoomGuestLink::join(webChannels(), url, asked.code, asked.role, error)
            : online::RoomGuestLink::rejoin(webChannels(), {url, asked.code, asked.token, asked.role}, error);
    // A seat kept that went to another guest meanwhile: the room's link joins it again, as
    // a new guest, if its seat is free.
    if (!link && !asked.token.empty() && error.gone == online::RoomGone::Why::BadSeat) {
        error = {};
        link = online::RoomGuestLink::join(webChannels(), url, asked.code, online::Role::Guest, error);
    }
    if (!link) return noGame(asked, error);
    tellSeated(link->seat());
    WebPlatform platform(page);
    // A watcher's keys end nothing: it is asked nothing.
    const LeaveQuestion::Ask ask = asked.role == online::Role::Watcher ? LeaveQuestion::Ask() : status.asker();
    const AsksBeforeLeaving before(page, ask);
    SessionAsked game = asked.role == online::Role::Watcher ? SessionAsked::watcher(*link) : SessionAsked::guest(*link);
    game.recording = &recording;
    game.status = std::ref(status);
    game.log = logLine;
    return ended(shell.playOverLink(platform, std::move(game), true), status);
}

}  // namespace

namespace {

OnlineEnd playAsked(WebPage& page, const WebPage::OnlineGame& game, RecordingSink& recording, GameShell& shell) {
    const std::optional<std::string> url = online::playUrl(game.server);
    if (!url) return {std::nullopt, "'" + game.server + "' is no relay's address (ws://host:port or wss://host)"};
    WebPage::OnlineGame asked = game;
    if (asked.role != online::Role::Maker || !asked.token.empty()) {
        // As a person typed it, or as the link gave it.
        const std::optional<std::string> code = online::parseRoomCode(asked.code);
        if (!code) return {std::nullopt, "'" + asked.code + "' is no room's code"};
        asked.code = *code;
    }
    PageStatus status(shell.status());
    status({asked.code.empty() ? "making a room on " + *url : "finding room " + asked.code + " on " + *url, true});
    return asked.role == online::Role::Maker ? hostGame(page, asked, *url, recording, shell, status)
                                             : guestGame(page, asked, *url, recording, shell, status);
}

}  // namespace

OnlineEnd playOnline(WebPage& page, const WebPage::OnlineGame& game, RecordingSink& recording, GameShell& shell) {
    // The other machine's game is this one: it goes on while the page is hidden.
    page.setRunsHidden(true);
    const OnlineEnd end = playAsked(page, game, recording, shell);
    page.setRunsHidden(false);
    EM_ASM({ TarvenPage.onlineEnded($0 !== 0); }, end.seatKept ? 1 : 0);
    return end;
}

}  // namespace tarven
