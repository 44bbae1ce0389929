#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Screen.h"
#include "platform/ToneStream.h"
#include "platform/web/BrowserKeys.h"
#include "platform/web/PageClock.h"

namespace tarven {

// The page the game runs in, one for the life of the page across its games: the clock,
// the keyboard, the canvas, fullscreen, the speaker and the page's messages. The drawing
// and the audio node live in the page's script (page/tarven-page.js); this side decides
// what they show and play.
//
// The game's waits hand control back to the browser (ASYNCIFY): the browser delivers
// keys, frames and audio requests only while the game waits, and a key ends the wait.
class WebPage {
public:
    using KeySink = std::function<void(const std::string&)>;

    static WebPage& instance();

    // Registers the page's event handlers; once, before the first game.
    void install();

    // Game seconds: the page's clock, stopped while the page is hidden.
    double now() const;
    // Gives the browser control until the game time `until` or the next key, whichever
    // comes first; while the page is hidden, until it is back in front.
    void wait(double until);

    // Where the keys the game reads go; nothing while no game runs.
    void setKeySink(KeySink sink) { sink_ = std::move(sink); }

    // Hands the picture to the canvas, when it differs from the one shown.
    void present(const Screen& screen);
    // A speaker tone on the game clock; dropped until the page's sound has started.
    void schedule(const ToneEvent& tone);

    // Says that the game is over and waits for a key or a click asking for a new one.
    void offerNewGame();

    // The page script's side.
    bool keyDown(const BrowserKey& key, bool repeat);
    void clicked();
    void visibilityChanged(bool hidden);
    float* startSpeaker(double sampleRate, int bufferFrames);
    float* renderSpeaker(int frames);

private:
    WebPage() = default;
    double pageSeconds() const;
    void wake();

    PageClock clock_;
    KeySink sink_;
    bool offeringNewGame_ = false;
    bool newGameAsked_ = false;

    std::optional<ToneStream> speaker_;
    std::vector<float> samples_;

    bool shown_ = false;  // a picture is on the canvas
    IndexPixels shownPixels_{};
    Palette shownPalette_{};
    std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(std::size_t{kScreenWidth} * kScreenHeight * 4);
};

}  // namespace tarven
