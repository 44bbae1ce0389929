#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "computer/ComputerChoice.h"
#include "gif/RecentScreens.h"
#include "menu/GameStatus.h"
#include "stream/RoomMessages.h"
#include "platform/MachineOverlay.h"
#include "platform/PadInput.h"
#include "platform/PresentLayout.h"
#include "platform/ReplayScrub.h"
#include "platform/Screen.h"
#include "platform/SharpScaler.h"
#include "platform/ToneStream.h"
#include "web/BrowserKeys.h"
#include "web/CardScreen.h"
#include "web/PageClock.h"

namespace tarven {

// The page the game runs in, one for the life of the page across its games: the clock,
// the keyboard, the canvas, fullscreen, the speaker and the page's messages. The samples
// are made here and the picture is kept here: as indices and palette for the page's
// graphics card to scale (page/tarven-screen.js), or, without one, scaled here for a 2D
// canvas. The page's scripts put it on the canvas at each of the display's frames and
// hand the samples to Web Audio.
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

    // Keeps the picture for the canvas to take at its next frame: for the graphics card
    // as it is, or drawn at 4:3 with sharp pixels where it changed.
    void present(const Screen& screen);
    // The screens of the last ten seconds, for the page's animated picture of them.
    const RecentScreens& recentScreens() const { return recent_; }
    // A speaker tone on the game clock; dropped until the page's sound has started.
    void schedule(const ToneEvent& tone);

    // Says that the game is over, or why none was played (a sentence), and waits for a key
    // or a click asking for a new one, or for the page to ask for a game of its own.
    void offerNewGame(const std::string& why = "");

    // A game in a relay's room: one to make, a seat to take or take back, or a room to
    // watch. The page names the relay (`server`, "ws://host:port") and keeps the seat.
    struct OnlineGame {
        online::Role role = online::Role::Maker;
        std::string server;
        std::string code;   // none for a room to make
        std::string token;  // a seat the page kept: taken back
    };
    // What the next game is to be: the players the page chose, a recorded game to watch, or
    // an online game.
    struct NextGame {
        ComputerChoice players;
        std::optional<std::string> recording;
        std::optional<OnlineGame> online;
    };
    NextGame takeNextGame();
    // The page asks for a new game now; the one going on ends at its next wait.
    void askForGame(ComputerChoice players);
    void askToWatch(std::string recording);
    void askForOnline(OnlineGame game);
    // While an online game is on (a player's), a game asked for is asked first, over the
    // picture through `show` (an empty line takes it back): Enter leaves the game on for it,
    // any other key stays. None: the game asked for ends the one on at once.
    using Question = std::function<void(const std::string&)>;
    void askBeforeLeaving(Question show);
    static const std::string& leaveQuestion();
    // Makes a room as the page's menu does, on the relay the page names.
    void playOnline();
    bool gameAsked() const { return gameAsked_; }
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
    // The page's gamepads, as the Gamepad API shows them at each of the display's frames:
    // a button of PadButton's order going down or up, the left stick, and the repeats
    // that fell due. Their keys go to the game as the desktop's pads' do; Start opens F1's
    // overlay, which the D-pad and South work.
    void padButton(PadSlot slot, PadButton button, bool down);
    void padStick(PadSlot slot, float x, float y);
    void padTick();
    // At a point of the canvas, in the canvas's pixels.
    void clicked(int x, int y);
    void pointerMoved(int x, int y);
    void visibilityChanged(bool hidden);
    bool hidden() const { return hidden_; }
    float* startSpeaker(double sampleRate, int bufferFrames);
    float* renderSpeaker(int frames);
    // The picture goes to the graphics card from now on (a new context, which has
    // nothing of it yet), or is scaled here again for a 2D canvas.
    void presentOnCard(bool onCard);
    // The canvas is now that many device pixels: where the picture goes, the whole-number
    // factors of its sharp blow-up, and for a 2D canvas its pixels.
    struct CanvasPicture {
        int x, y, width, height;
        const std::uint32_t* pixels;
        int factorX, factorY;
    };
    CanvasPicture fitCanvas(int width, int height);
    // What the graphics card lacks of the picture, to send at the canvas's frame.
    CardScreen::Changes takeCardChanges() { return card_.take(); }
    const CardScreen& card() const { return card_; }
    // The rectangles of the picture drawn since the last call: a count, then x, y,
    // width and height of each.
    const std::vector<int>& takeChanges();

private:
    WebPage() = default;
    double pageSeconds() const;
    void wake();
    void draw();
    // On the graphics card the overlay goes on a 2D canvas above the card's: the menu over
    // the held picture, drawn whole by the CPU while it is open; a notice alone, on a
    // canvas clear elsewhere, over the picture going on beneath; taken away when none is left.
    void drawOverCard();
    void closeOverlay();
    // What the overlay asked of the page; false for none (the event was the game's).
    bool carryOut(std::optional<OverlayRequest> request);
    // Shows what the overlay holds now (the menu while it is open, else the notice) on the
    // canvas, and the menu's keys in the page's text.
    void showOverlay();
    void setVolume(int volume, bool mute);
    void padKeys();
    // Does what a new game asked for does, once the player said to leave the one on.
    void whenLeft(std::function<void()> then);

    PageClock clock_;
    KeySink sink_;
    bool offeringNewGame_ = false;
    bool newGameAsked_ = false;
    bool gameAsked_ = false;
    ComputerChoice players_;
    std::optional<std::string> recording_;
    std::optional<OnlineGame> online_;
    bool hidden_ = false;      // the page is not in front
    bool runsHidden_ = false;  // and the game goes on all the same
    bool endAsked_ = false;  // the menu ended the game
    Question leaveQuestion_;
    std::function<void()> leaving_;  // what the game asked for does, while that is asked

    bool replayKey(const BrowserKey& key);
    MachineOverlay overlay_;
    bool keysShown_ = false;  // the open menu's keys, in the page's text
    OverlayText overlayText_;
    OverlayPixels overlayPixels_{};
    bool overlayChanged_ = false;  // the picture is to be drawn again under the new overlay
    double turnGivenAt_ = 0.0;  // page seconds: when the browser last had its turn
    int volume_ = 100;
    bool mute_ = false;

    std::array<PadInput, 2> pads_{PadInput(PadSlot::First), PadInput(PadSlot::Second)};
    std::vector<std::string> padKeys_;

    std::optional<ToneStream> speaker_;
    std::vector<float> samples_;

    // The last picture the game showed, and the canvas's copy of it, scaled.
    std::optional<Screen> shown_;
    RecentScreens recent_;
    PixelRect area_{};
    SharpScaler scaler_{SharpScaler::Channels::Abgr};
    std::vector<std::uint32_t> canvasPixels_;
    std::vector<int> changes_{0};
    std::vector<int> taken_{0};  // the last ones the canvas took
    // The picture as the graphics card takes it, when the page has one.
    bool onCard_ = false;
    CardScreen card_;
};

}  // namespace tarven
