#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "model/ProgramListener.h"
#include "netplay/NetLink.h"
#include "platform/SteadyClock.h"
#include "recording/Recorder.h"
#include "recording/Replayer.h"
#include "session/SessionMachine.h"
#include "stream/KeyNumbers.h"
#include "stream/RecordingFormat.h"

namespace tarven::net {

// One end of a game over a link, as a stage of the game's session: the session asks it
// for every poll's key and hands it the game's waits and its end; it digests the game's
// state (the host, for the guest's checks) or checks it (the guest) as one of the
// program's listeners. It makes its own passes on the machine while the game waits on the
// link. The game's numbers come from the session's one generator, seeded as the link says.
class LinkStage : public ProgramListener {
public:
    explicit LinkStage(SessionMachine& machine) : machine_(machine) {}

    // The key the game reads at this poll.
    virtual std::string poll() = 0;
    virtual void playTone(float frequencyHz, float ticks) = 0;
    virtual void pauseOrKey(int seconds) = 0;
    virtual void paletteChanging() {}
    // The game ended itself: the other machine hears of it.
    virtual void finish() = 0;

    void started(const GameState& state) override { state_ = &state; }
    void ended() override { state_ = nullptr; }

protected:
    std::uint64_t digestNow() const;

    SessionMachine& machine_;
    const GameState* state_ = nullptr;
};

// The end that runs the game. Its game reads the host's own player's keys and the guest's
// as they arrive; what it read goes to the guest in order, in the runs a recording is made
// of, so that the guest's game is this one. The game begins at once and its first poll
// waits for the guest.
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
class HostStage final : public LinkStage {
public:
    HostStage(SessionMachine& machine, HostLink& link, StatusLine status, LogLine log, Patience patience,
              SecondsClock clock);
    ~HostStage() override;
    HostStage(const HostStage&) = delete;
    HostStage& operator=(const HostStage&) = delete;

    std::string poll() override;
    void playTone(float frequencyHz, float ticks) override;
    void pauseOrKey(int seconds) override;
    void finish() override;

private:
    // A pass on the machine; once the game began, a key from the guest ends its wait too.
    std::string pass();
    void waitForGuest();
    bool catchingUp() const { return resumedPolls_ > read_.polls(); }
    std::string resumedPoll();
    void takeIncoming();
    // While the link is quiet: passes on the screen, the game held, until the guest is heard.
    void standStill();
    void sendPolls();
    // The stream from the poll the guest holds on, to a guest that came back.
    void sendFrom(std::uint64_t holds);
    [[noreturn]] void stop(const std::string& why);

    HostLink& link_;
    StatusLine status_;
    LogLine log_;
    Patience patience_;
    SecondsClock clock_;
    std::deque<std::string> guestKeys_;
    RecordingWriter read_;  // what the game read; its runs go out as they are taken
    Recording sent_;        // every run sent, for a guest that comes back
    std::uint64_t sentPolls_ = 0;
    std::uint64_t framesSeen_ = 0;  // the machine's frames shown, as last read
    std::uint64_t framesUnsent_ = 0;
    double lastSend_ = 0.0;
    double lastCheck_ = 0.0;
    bool began_ = false;
    RecordingPolls resumed_;
    std::uint64_t resumedPolls_ = 0;
};

// The end that joins: the host's stream, as it arrives about half a round trip behind, is
// what its game reads, and the player's keys at this machine go to the host. While the
// next poll is on its way, the machine goes on showing the game and reading the player's
// keys.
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
class GuestStage final : public LinkStage {
public:
    GuestStage(SessionMachine& machine, GuestLink& link, StatusLine status, LogLine log, Patience patience);
    ~GuestStage() override;
    GuestStage(const GuestStage&) = delete;
    GuestStage& operator=(const GuestStage&) = delete;

    // A pass on the machine, whose player's key goes to the host; then the host's next
    // poll, waited for with passes on the machine.
    std::string poll() override;
    void playTone(float frequencyHz, float ticks) override;
    void pauseOrKey(int seconds) override;
    void paletteChanging() override;
    void finish() override;

private:
    // A pass between polls waits for nothing: the game's pace is the host's stream.
    void pass();
    std::string nextPoll();
    void takeIncoming();
    bool pollWaits() const { return arrived_ > handed_; }
    bool farBehind() const;
    // A wait for the host's next polls, with a pass on the screen.
    void waitingPass();
    // Says so while the link is quiet, and asks for a new connection once ENet gave up.
    void watchLink();
    bool linkQuiet() const;
    void resendKeys();
    void sendOwn(const std::string& key);
    [[noreturn]] void stop(const std::string& why);

    GuestLink& link_;
    StatusLine status_;
    LogLine log_;
    Patience patience_;
    Recording stream_;                // what the host's game read, as it arrived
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
