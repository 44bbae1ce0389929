#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/ProgramListener.h"
#include "netplay/NetLink.h"
#include "platform/ForwardingPlatform.h"
#include "platform/FramebufferPlatform.h"
#include "platform/LogLine.h"
#include "platform/SteadyClock.h"
#include "recording/Recorder.h"
#include "stream/KeyNumbers.h"
#include "stream/RecordingFormat.h"
#include "recording/Replayer.h"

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
// machines below print nothing themselves.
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

// The machine that runs the game. Its game reads the host's own player's keys and the
// guest's as they arrive; what it read goes to the guest in order, in the runs a recording
// is made of, so that the guest's game is this one. The seed went with the session's
// welcome: the game's numbers come from the one SeededPlatform on top, given the same
// seed. The game begins at once and its first poll waits for the guest.
//
// With the machine's frames at hand, what the game read goes out as frames are shown, so
// that the guest shows the same picture about half a round trip later, and a guest's key
// wakes the machine between frames; else it goes out every 50 ms. A key the game read
// goes out at once.
//
// When the link falls quiet the game stands still until the guest is heard again (over
// the same connection or, after ENet gave up on it, a new one): a guest that comes back
// is sent the stream from where it is.
//
// A host that takes up a game kept elsewhere (a relay's room) plays what was read of it
// again first, as fast as it can and without tones, then goes on from there.
//
// It digests the game's state for the guest's checks as one of the program's listeners.
class HostPlatform : public ForwardingPlatform, public ProgramListener {
public:
    HostPlatform(Platform& inner, HostLink& session, StatusLine status, FramebufferPlatform* frames = nullptr,
                 Patience patience = {}, SecondsClock clock = steadySeconds);
    ~HostPlatform() override;
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    std::string pollKey() override;
    void playTone(float frequencyHz, float ticks) override;
    void pauseOrKey(int seconds) override;
    [[noreturn]] void endProgram() override;

    void started(const GameState& state) override { state_ = &state; }
    void ended() override { state_ = nullptr; }

    std::uint64_t polls() const { return read_.polls(); }
    void logTo(LogLine log) { log_ = std::move(log); }

private:
    void waitForGuest();
    bool catchingUp() const { return resumedPolls_ > read_.polls(); }
    std::string resumedPoll();
    void takeIncoming();
    // While the link is quiet: passes on the screen, the game held, until the guest is heard.
    void standStill();
    void sendPolls();
    // The stream from the poll the guest holds on, to a guest that came back.
    void sendFrom(std::uint64_t holds);
    std::uint64_t digestNow() const;
    [[noreturn]] void stop(const std::string& why);

    HostLink& session_;
    StatusLine status_;
    LogLine log_;
    FramebufferPlatform* frames_;
    Patience patience_;
    SecondsClock clock_;
    const GameState* state_ = nullptr;
    std::deque<std::string> guestKeys_;
    RecordingWriter read_;  // what the game read; its runs go out as they are taken
    Recording sent_;        // every run sent, for a guest that comes back
    std::uint64_t sentPolls_ = 0;
    int framesUnsent_ = 0;
    double lastSend_ = 0.0;
    double lastCheck_ = 0.0;
    bool began_ = false;
    RecordingPolls resumed_;
    std::uint64_t resumedPolls_ = 0;
};

// The machine that joins, under the Replayer that plays its game: the host's stream, as
// it arrives about half a round trip behind, is that Replayer's poll source, and the
// player's keys at this machine go to the host. While the next poll is on its way, the
// machine inside goes on showing the game and reading the player's keys.
//
// With the machine's frames at hand, the game's pace is the host's: each poll is played
// as soon as it is here, and the frame that falls due shows it. Only where the game goes
// on without polls (a shell's flight, a tone's wait) does the machine's own pace hold,
// and not even there when the guest is far behind, catching up with a game it came back to.
//
// When the link falls quiet it waits, and after ENet gave up on the connection it tries
// new ones, asking for its seat back, until the grace is over.
//
// A watcher's machine is a guest whose keys go nowhere.
//
// It checks the host's digests of the game's state as one of the program's listeners.
class GuestPlatform : public ForwardingPlatform, public PollSource, public ProgramListener {
public:
    GuestPlatform(Platform& inner, GuestLink& session, StatusLine status, FramebufferPlatform* frames = nullptr,
                  Patience patience = {});
    ~GuestPlatform() override;
    GuestPlatform(const GuestPlatform&) = delete;
    GuestPlatform& operator=(const GuestPlatform&) = delete;

    // A pass on the machine inside; the player's key goes to the host (the Replayer
    // above hands the game the host's poll instead).
    std::string pollKey() override;
    void pauseOrKey(int seconds) override;
    void playTone(float frequencyHz, float ticks) override;
    void setPaletteEntry(int index, int colourValue) override;
    [[noreturn]] void endProgram() override;

    // The host's next poll: it waits for it with passes on the machine.
    std::optional<std::string> nextPoll() override;

    void started(const GameState& state) override { state_ = &state; }
    void ended() override { state_ = nullptr; }

    std::uint64_t seed() const { return session_.seed(); }
    std::uint64_t polls() const { return handed_; }
    void logTo(LogLine log) { log_ = std::move(log); }

private:
    void takeIncoming();
    bool pollWaits() const { return arrived_ > handed_; }
    bool farBehind() const;
    // A wait for the host's next polls, with a pass on the screen.
    void waitingPass();
    // Says so while the link is quiet, and asks for a new connection once ENet gave up.
    void watchLink();
    bool linkQuiet() const;
    void resendKeys();
    void pace(bool paced);
    void sendOwn(const std::string& key);
    std::uint64_t digestNow() const;
    [[noreturn]] void stop(const std::string& why);

    GuestLink& session_;
    StatusLine status_;
    LogLine log_;
    FramebufferPlatform* frames_;
    Patience patience_;
    const GameState* state_ = nullptr;
    Recording stream_;               // what the host's game read, as it arrived
    RecordingPolls unread_{stream_};  // the next of it to hand to the game
    std::uint64_t arrived_ = 0;
    std::uint64_t handed_ = 0;
    std::deque<Check> checks_;
    bool hostEnded_ = false;
    int waitingShown_ = -1;  // the seconds the status says, while the link is quiet
    // The keys sent, numbered; the last of them sent again over a new connection: the old
    // one may have lost them.
    KeysSent keysSent_;
};

}  // namespace tarven::net
