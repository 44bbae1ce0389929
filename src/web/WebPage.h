#pragma once
#include <functional>
#include <optional>
#include <string>

#include "computer/ComputerChoice.h"
#include "gif/RecentScreens.h"
#include "menu/GameStatus.h"
#include "platform/MachineOverlay.h"
#include "platform/PadButtons.h"
#include "platform/ReplayScrub.h"
#include "platform/Screen.h"
#include "platform/ToneStream.h"
#include "web/BrowserKeys.h"
#include "web/CanvasPresenter.h"
#include "web/NextGame.h"
#include "web/PageClock.h"
#include "web/PagePads.h"
#include "web/PageSleep.h"
#include "web/PageSpeaker.h"

namespace tarven {

// The page the game runs in, one for the life of the page across its games: the clock and
// the waits, the keyboard, the pointer, the touch buttons and the pads, and the page's
// messages. Its other jobs are its parts': the canvas (CanvasPresenter), the speaker
// (PageSpeaker), the pads' keys (PagePads), the games the page asks for (NextGameAsks) and
// F1's overlay (MachineOverlay, which the desktop's window drives too). The page's scripts
// call in through web/PageExports.cpp.
//
// The game's waits hand control back to the browser (ASYNCIFY): the browser delivers
// keys, frames and audio requests only while the game waits, and a key ends the wait.
//
// F1 opens the overlay over the picture, drawn into the canvas's pixels at the picture's
// scale, with its keys in words in the page's text. While it is open the game is held in
// its wait: no pass runs and no key reaches it; but an overlay that holds no game (a
// network game's keys) shows over the game as it goes on, and the game's keys reach it.
// While it is closed, the overlay holds the notice of what the player must know (a
// replay's progress, the banner's way out), which the page's title says too.
class WebPage {
public:
    using KeySink = std::function<void(const std::string&)>;
    using OnlineGame = tarven::OnlineGame;
    using NextGame = tarven::NextGame;
    using Question = NextGameAsks::Question;

    static WebPage& instance();

    // Registers the page's event handlers; once, before the first game.
    void install();
    // The page put a new canvas element in the old one's place (a lost graphics context
    // given up): its clicks are heard again.
    void canvasReplaced();

    // Game seconds: the page's clock, stopped while the page is hidden.
    double now() const;
    // Gives the browser control until the game time `until` or the next key, whichever
    // comes first; while the page is hidden, until it is back in front (unless it runs on
    // hidden).
    void wait(double until);
    // Gives the browser control for `ms` at most: until the next news (a key, a message
    // from the network). It ends no game. Zero (or less) gives it a short turn, if the game
    // kept it from one for long.
    void sleep(double ms);
    // Ends the page's sleep, or the game's wait, once the browser's event that brought it
    // is over.
    void news();
    // An online game goes on while the page is hidden, for the other machine's sake: its
    // clock runs on and its waits end (the browser slows them to about one a second).
    void setRunsHidden(bool runs);

    // Where the keys the game reads go; nothing while no game runs.
    void setKeySink(KeySink sink) { sink_ = std::move(sink); }

    // The replay the keys and the timeline scrub while one plays; none: no replay.
    void setReplayScrubber(ReplayScrubber* scrubber);
    // A replay paused: the game is held in its wait, as by the overlay.
    bool replayHeld() const { return overlay_.replayHeld(); }
    // What F1 opens; none: F1 does nothing. Another one closes the overlay open.
    void setOverlayMenu(OverlayMenu* menu);
    // What the player must know of the game on screen: in the page's title, and its notice
    // over the picture, never in it.
    void showStatus(const StatusWords& words);
    // The overlay is open over a game it holds (the menu; not a network game's keys).
    bool holdsGame() const { return overlay_.holdsGame(); }
    // Holds the game while the overlay holds it and returns the game seconds it was held;
    // ends the game (ProgramExit) when the menu chose to.
    double hold();
    // The page's first visit in this browser (it remembers the visit from now on).
    bool firstVisit();
    // A line at the bottom of the picture for `seconds` of the page's clock, or until F1
    // opens the overlay; none after that, ever.
    void showHint(const std::string& text, double seconds);

    // Keeps the picture for the canvas to take at its next frame.
    void present(const Screen& screen);
    // The screens of the last ten seconds, for the page's animated picture of them.
    const RecentScreens& recentScreens() const { return recent_; }
    // A speaker tone on the game clock; dropped until the page's sound has started.
    void schedule(const ToneEvent& tone) { speaker_.schedule(tone); }

    // Says that the game is over, or why none was played (a sentence), and waits for a key
    // or a click asking for a new one, or for the page to ask for a game of its own.
    void offerNewGame(const std::string& why = "");

    // The next game, as the page asked for it last.
    NextGame takeNextGame() { return games_.take(); }
    // The page asks for a new game now; the one going on ends at its next wait.
    void askForGame(ComputerChoice players) { games_.askForGame(players); }
    void askToWatch(std::string recording) { games_.askToWatch(std::move(recording)); }
    void askForOnline(OnlineGame game) { games_.askForOnline(std::move(game)); }
    // While an online game is on (a player's), a game asked for is asked first, over the
    // picture through `show` (an empty line takes it back): Enter leaves the game on for it,
    // any other key stays. None: the game asked for ends the one on at once.
    void askBeforeLeaving(Question show) { games_.askBeforeLeaving(std::move(show)); }
    static const std::string& leaveQuestion() { return NextGameAsks::leaveQuestion(); }
    // Makes a room as the page's menu does, on the relay the page names.
    void playOnline();
    bool gameAsked() const { return games_.gameAsked(); }
    // Tells the page that a game ended, with its recording to save (none for one watched).
    void gameEnded(const std::string& recording);
    // Tells the page of a game it can share: the one just played, or the one being watched,
    // its recording in one block.
    void shareable(const std::string& recording);
    // Tells the page why a recording cannot be watched.
    void cannotWatch(const std::string& why);

    // A touch screen's buttons for the phase on screen (web/TouchControls.h's text); none
    // between games.
    void showControls(const std::string& text);

    // What the page reports: its events, and its script's requests.
    bool keyDown(const BrowserKey& key, bool repeat);
    // A key as the game reads it, from a touch screen's button or a pad: as the keyboard's
    // would, unless the overlay holds the game.
    void pressed(const std::string& pcKey);
    // F1 from a button: the overlay opens, or closes.
    void toggleOverlay();
    // The page's gamepads (PagePads). Their keys go to the game as the desktop's pads' do;
    // Start opens F1's overlay, which the D-pad and South work.
    void padButton(PadSlot slot, PadButton button, bool down);
    void padStick(PadSlot slot, float x, float y);
    void padTick();
    // At a point of the canvas, in the canvas's pixels.
    void clicked(int x, int y);
    void pointerMoved(int x, int y);
    void visibilityChanged(bool hidden);
    bool hidden() const { return hidden_; }

    CanvasPresenter& canvas() { return canvas_; }
    PageSpeaker& speaker() { return speaker_; }

private:
    WebPage() = default;
    double pageSeconds() const;
    void closeOverlay();
    // What the overlay asked of the page; false for none (the event was the game's).
    bool carryOut(std::optional<OverlayRequest> request);
    // Shows what the overlay holds now (the menu while it is open, else the notice) on the
    // canvas, and the menu's keys in the page's text.
    void showOverlay();
    MachineState machineState() const;
    bool replayKey(const BrowserKey& key);
    void padKeys();

    PageClock clock_;
    KeySink sink_;
    bool offeringNewGame_ = false;
    bool newGameAsked_ = false;
    bool hidden_ = false;      // the page is not in front
    bool runsHidden_ = false;  // and the game goes on all the same
    bool endAsked_ = false;    // the menu ended the game
    NextGameAsks games_{wakePage};

    MachineOverlay overlay_;
    bool keysShown_ = false;  // the open menu's keys, in the page's text
    CanvasPresenter canvas_;
    double turnGivenAt_ = 0.0;  // page seconds: when the browser last had its turn
    RecentScreens recent_;
    PageSpeaker speaker_;
    PagePads pads_;
};

}  // namespace tarven
