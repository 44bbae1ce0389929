#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/SeededPlatform.h"
#include "recording/GameDigest.h"
#include "recording/Recorder.h"
#include "network/NetSession.h"

namespace tarven::net {

// Says what the connection is doing, where the player sees it (the window's title).
using StatusLine = std::function<void(const std::string&)>;

// Which keys a machine may give the game: its own side's, and those of neither side
// (Space on the banner, Escape in the shop). A key counts as a side's when some phase
// binds it to that side.
bool hostMayPress(const std::string& key);   // Yellow plays at the host
bool guestMayPress(const std::string& key);  // Green at the guest

// The machine that runs the game. Its game reads the host's own player's keys and the
// guest's as they arrive; every poll's result goes to the guest in order, with the seed
// first, so that the guest's game is this one. The game begins at once and its first
// poll waits for the guest.
//
// It digests the game's state for the guest's checks as a listener of the program: add it
// to the observer the program runs with.
class HostPlatform : public SeededPlatform, public ProgramListener {
public:
    HostPlatform(Platform& inner, HostSession& session, std::uint64_t seed, StatusLine status,
                 SecondsClock clock = steadySeconds);
    ~HostPlatform() override;
    HostPlatform(const HostPlatform&) = delete;
    HostPlatform& operator=(const HostPlatform&) = delete;

    std::string pollKey() override;
    void playTone(float frequencyHz, float ticks) override;
    void pauseOrKey(int seconds) override;
    [[noreturn]] void endProgram() override;

    std::uint64_t polls() const { return polls_; }
    const FinalGameState& gameState() const { return state_; }
    void started(const GameState& state) override { state_.started(state); }
    void ended() override { state_.ended(); }

private:
    void waitForGuest();
    void takeIncoming();
    void sendPolls();
    [[noreturn]] void stop(const std::string& why);

    HostSession& session_;
    StatusLine status_;
    SecondsClock clock_;
    FinalGameState state_;
    std::deque<std::string> guestKeys_;
    std::vector<RecordedKey> pending_;
    std::uint64_t emptyRun_ = 0;
    std::uint32_t batch_ = 0;
    std::uint64_t polls_ = 0;
    double lastSend_ = 0.0;
    double lastCheck_ = 0.0;
    bool began_ = false;
};

// The machine that joins: its game replays the host's stream as it arrives, about a
// round trip behind, and its player's keys go to the host. While the next poll is on its
// way the machine inside goes on showing the game and reading the player's keys.
// It checks the host's digests as a listener of the program, as the host makes them.
class GuestPlatform : public SeededPlatform, public ProgramListener {
public:
    GuestPlatform(Platform& inner, GuestSession& session, StatusLine status);
    ~GuestPlatform() override;
    GuestPlatform(const GuestPlatform&) = delete;
    GuestPlatform& operator=(const GuestPlatform&) = delete;

    std::string pollKey() override;
    void pauseOrKey(int seconds) override;
    [[noreturn]] void endProgram() override;

    std::uint64_t polls() const { return handed_; }
    const FinalGameState& gameState() const { return state_; }
    void started(const GameState& state) override { state_.started(state); }
    void ended() override { state_.ended(); }

private:
    void takeIncoming();
    // A wait for the host's next polls, with a pass on the screen when they take long.
    void waitingPass();
    void sendOwn(const std::string& key);
    [[noreturn]] void stop(const std::string& why);

    GuestSession& session_;
    StatusLine status_;
    FinalGameState state_;
    std::deque<RecordedKey> polls_;  // what the host's game read, not yet replayed
    std::deque<Check> checks_;
    std::optional<std::uint64_t> hostEnded_;
    std::uint32_t nextBatch_ = 0;
    std::uint64_t handed_ = 0;
};

}  // namespace tarven::net
