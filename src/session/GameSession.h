#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "core/ProgramObserver.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "session/NetStages.h"
#include "session/PlayerKeys.h"
#include "session/SessionAsked.h"
#include "session/SessionMachine.h"

namespace tarven {

// The one machine a game's program sees, between it and the real one: the game draws and
// sounds on the machine, and the session decides every poll's key, in a fixed order of its
// stages. The key comes from the players at the machine (through their bindings), merged
// with the computer's or, at a host, with the guest's over the link; or from a replay; or,
// at a guest, from the host's stream over the link. The recording then writes it down. It
// hands the game every random number from its one generator, seeded by the game's seed,
// and counts the polls. The waits the game makes go to the link first, which paces the
// game to the other machine's.
//
// Its stages that follow the program listen to `observer` while the session lives, after
// the caller's listeners.
class GameSession final : public Platform {
public:
    GameSession(Platform& machine, const SessionAsked& asked, ProgramObserver& observer);
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    void setGraphicsMode() override { machine_.platform().setGraphicsMode(); }
    void clearScreen() override { machine_.platform().clearScreen(); }
    void setDrawColor(int index) override { machine_.platform().setDrawColor(index); }
    void drawLine(float x1, float y1, float x2, float y2) override { machine_.platform().drawLine(x1, y1, x2, y2); }
    void drawBox(float x1, float y1, float x2, float y2) override { machine_.platform().drawBox(x1, y1, x2, y2); }
    void fillBox(float x1, float y1, float x2, float y2) override { machine_.platform().fillBox(x1, y1, x2, y2); }
    void drawCircle(float x, float y, int radius) override { machine_.platform().drawCircle(x, y, radius); }
    void setPaletteEntry(int index, int colourValue) override;
    void printAt(int row, int column, const std::string& text) override { machine_.platform().printAt(row, column, text); }
    std::string pollKey() override;
    void playTone(float frequencyHz, float ticks) override;
    void pauseOrKey(int seconds) override;
    void seedRandom() override;
    float randomUnit() override { return random_.unit(); }
    // The game's own end: the recording writes it and the other machine hears of it.
    [[noreturn]] void endProgram() override;

    // The polls whose key reached the game.
    std::uint64_t polls() const { return polls_; }
    Replayer::End replayEnd() const { return replay_ ? replay_->end() : Replayer::End::NotYet; }
    // The computer's players, in a game they play in.
    const ComputerPlayers* computer() const { return computer_ ? &*computer_ : nullptr; }
    // Where the generator stands, to be taken up again by a program resumed there.
    const Random& random() const { return random_; }
    void setRandom(const Random& random) { random_ = random; }

private:
    std::string keyOfThisPoll();

    std::uint64_t seed_;
    std::optional<LeaveQuestion> leaving_;
    SessionMachine machine_;
    std::optional<PlayerKeys> keys_;
    std::optional<ComputerPlayers> computer_;
    std::optional<Replayer> replay_;
    std::unique_ptr<net::LinkStage> link_;
    std::optional<Recorder> recorder_;
    Random random_;
    std::uint64_t polls_ = 0;
    std::deque<ProgramObserver::Listening> listens_;
};

// The session `asked` round `machine`, its program run to its end; how it ended. Every
// main plays its games through this.
GameEnd playSession(Platform& machine, const SessionAsked& asked, ProgramObserver& observer);
GameEnd playSession(Platform& machine, const SessionAsked& asked);

}  // namespace tarven
