#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/ProgramObserver.h"
#include "network/NetSession.h"
#include "platform/ForwardingPlatform.h"
#include "platform/SteadyClock.h"
#include "recording/Recorder.h"
#include "recording/RecordingFormat.h"
#include "recording/Replayer.h"

namespace tarven::net {

// Says what the connection is doing, where the player sees it (the window's title).
using StatusLine = std::function<void(const std::string&)>;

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
// It digests the game's state for the guest's checks as one of the program's listeners.
class HostPlatform : public ForwardingPlatform, public ProgramListener {
public:
    HostPlatform(Platform& inner, HostSession& session, StatusLine status, SecondsClock clock = steadySeconds);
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

private:
    void waitForGuest();
    void takeIncoming();
    void sendPolls();
    std::uint64_t digestNow() const;
    [[noreturn]] void stop(const std::string& why);

    HostSession& session_;
    StatusLine status_;
    SecondsClock clock_;
    const GameState* state_ = nullptr;
    std::deque<std::string> guestKeys_;
    RecordingWriter read_;  // what the game read; its runs go out as they are taken
    std::uint32_t batch_ = 0;
    double lastSend_ = 0.0;
    double lastCheck_ = 0.0;
    bool began_ = false;
};

// The machine that joins, under the Replayer that plays its game: the host's stream, as
// it arrives about a round trip behind, is that Replayer's poll source, and the player's
// keys at this machine go to the host. While the next poll is on its way, the machine
// inside goes on showing the game and reading the player's keys.
//
// It checks the host's digests of the game's state as one of the program's listeners.
class GuestPlatform : public ForwardingPlatform, public PollSource, public ProgramListener {
public:
    GuestPlatform(Platform& inner, GuestSession& session, StatusLine status);
    ~GuestPlatform() override;
    GuestPlatform(const GuestPlatform&) = delete;
    GuestPlatform& operator=(const GuestPlatform&) = delete;

    // A pass on the machine inside; the player's key goes to the host (the Replayer
    // above hands the game the host's poll instead).
    std::string pollKey() override;
    void pauseOrKey(int seconds) override;
    [[noreturn]] void endProgram() override;

    // The host's next poll: it waits for it with passes on the machine.
    std::optional<std::string> nextPoll() override;

    void started(const GameState& state) override { state_ = &state; }
    void ended() override { state_ = nullptr; }

    std::uint64_t seed() const { return session_.seed(); }
    std::uint64_t polls() const { return handed_; }

private:
    void takeIncoming();
    bool pollWaits() const { return arrived_ > handed_; }
    // A wait for the host's next polls, with a pass on the screen when they take long.
    void waitingPass();
    void sendOwn(const std::string& key);
    std::uint64_t digestNow() const;
    [[noreturn]] void stop(const std::string& why);

    GuestSession& session_;
    StatusLine status_;
    const GameState* state_ = nullptr;
    Recording stream_;               // what the host's game read, as it arrived
    RecordingPolls unread_{stream_};  // the next of it to hand to the game
    std::uint64_t arrived_ = 0;
    std::uint64_t handed_ = 0;
    std::deque<Check> checks_;
    bool hostEnded_ = false;
    std::uint32_t nextBatch_ = 0;
};

}  // namespace tarven::net
