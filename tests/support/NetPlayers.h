#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HeadlessPlatform.h"
#include "core/ProgramObserver.h"
#include "netplay/NetLink.h"
#include "session/GameSession.h"
#include "recording/GameDigest.h"
#include "stream/RecordingFormat.h"

// The players of a game between two machines, as the network's tests drive them: keys
// pressed when the game shows what each waits for, and how each machine's game ended.
namespace tarven::test {

// How one machine's game ended.
struct Ending {
    int status = -1;
    std::string lastStatus;
    bool waited = false;  // the status said it was waiting for the other player
    // Every line but "playing with ..." holds the game up, to be shown over the picture.
    bool heldAsSaid = true;
    std::uint64_t polls = 0;
    std::uint64_t digest = 0;
    std::optional<GameState> state;
    std::optional<Recording> recording;
    void tell(const net::Status& status) {
        lastStatus = status.line;
        if (status.line.rfind("waiting for the other player (", 0) == 0) waited = true;
        if (status.holdsGame == (status.line.rfind("playing with ", 0) == 0)) heldAsSaid = false;
    }
};

struct RecordingText : RecordingSink {
    std::string text;
    void write(std::string_view block) override { text += block; }
};

// Keys a player presses when the game shows what each waits for, as a person at that
// machine would: each is pressed at a poll of the phase it names, once the one before it
// has been read. It sees the phase as a listener of its machine's program.
struct GatedKey {
    Phase phase;
    std::optional<Side> side;
    std::string key;
};

// A player who sees the game stand still waits, as `mayPress` says, before pressing on;
// `pressed` hears of each key pressed, by its place in the list.
class PhaseKeys : public ProgramListener {
public:
    PhaseKeys(HeadlessPlatform& machine, std::vector<GatedKey> keys, std::function<void(std::size_t)> pressed = {},
              std::function<bool()> mayPress = {})
        : machine_(machine), keys_(std::move(keys)), pressed_(std::move(pressed)), mayPress_(std::move(mayPress)) {
        machine.onCall = [this](PlatformCall call) {
            if (call != PlatformCall::PollKey || !phase_ || next_ >= keys_.size()) return;
            if (machine_.keyBuffer().size() != 0 || (mayPress_ && !mayPress_())) return;
            const GatedKey& key = keys_[next_];
            if (phase_->phase == key.phase && (!key.side || phase_->side == key.side)) {
                machine_.press(key.key);
                if (pressed_) pressed_(next_);
                ++next_;
            }
        };
    }
    PhaseKeys(const PhaseKeys&) = delete;
    PhaseKeys& operator=(const PhaseKeys&) = delete;

    void entered(const ProgramPhase& phase) override { phase_ = phase; }
    void ended() override { phase_.reset(); }

private:
    HeadlessPlatform& machine_;
    std::vector<GatedKey> keys_;
    std::function<void(std::size_t)> pressed_;
    std::function<bool()> mayPress_;
    std::size_t next_ = 0;
    std::optional<ProgramPhase> phase_;
};

// One machine's game as the desktop program plays it, recorded, its link's status told to
// `ending`; with `keys`, its player's keys are theirs, turned into the default keys at the
// machine.
inline void play(HeadlessPlatform& headless, SessionAsked game, PhaseKeys& player, Ending& ending,
                 const Bindings* keys = nullptr) {
    if (keys) game.playedAt(headless.keyboard(), keys);
    if (!game.status) game.status = [&ending](const net::Status& s) { ending.tell(s); };
    FinalGameState final;
    ProgramObserver observer;
    observer.add(player);
    observer.add(final);
    RecordingText recording;
    game.recording = &recording;
    const GameEnd end = playSession(headless, game, observer);
    ending.status = end.status;
    ending.polls = end.polls;
    ending.state = final.state();
    if (ending.state) ending.digest = gameDigest(*ending.state, headless.screen());
    RecordingReader reader;
    if (reader.feed(recording.text) && reader.close()) ending.recording = reader.recording();
}

}  // namespace tarven::test
