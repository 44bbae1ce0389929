/*
 * Runs one program on a stack of platform wrappers and turns either way of ending, a normal return
 * or a ProgramExit, into a GameEnd. Each optional stage wraps whatever top points at and becomes
 * the new top, so the order of the blocks is the order of the layers. The stages are locals,
 * destroyed in reverse order on return.
 */
#include "play/PlayGame.h"

#include <optional>
#include <string>

#include "platform/ProgramExit.h"
#include "play/PlayerKeys.h"
#include "platform/SeededPlatform.h"

namespace tarven {

namespace {

// The game's one generator, on top of every other wrapper; it counts the polls whose key
// reached the game.
class SeededGame final : public SeededPlatform {
public:
    SeededGame(Platform& inner, std::uint64_t seed) : SeededPlatform(inner, seed) {}

    std::string pollKey() override {
        std::string key = SeededPlatform::pollKey();
        // Counted only after the call returns: a poll that ends in an exception gave the game no
        // key.
        ++polls_;
        return key;
    }
    std::uint64_t polls() const { return polls_; }

private:
    std::uint64_t polls_ = 0;
};

}  // namespace

GameEnd playGame(Platform& machine, const GameToPlay& game, ProgramObserver& observer) {
    std::optional<PlayerKeys> keys;
    // Declared after keys, so that it is destroyed before the object it was given; computer and
    // computerListens keep the same order.
    std::optional<ProgramObserver::Listening> keysListen;
    if (game.players) keysListen.emplace(observer, keys.emplace(*game.players, game.playersKeys ? *game.playersKeys : playerBindings()));
    Platform* top = &machine;
    std::optional<ComputerPlatform> computer;
    std::optional<ProgramObserver::Listening> computerListens;
    if (!game.computer.empty()) {
        top = &computer.emplace(*top, game.computer, game.seed);
        computerListens.emplace(observer, *computer);
    }
    std::optional<Replayer> replayer;
    if (game.replay) top = &replayer.emplace(*top, *game.replay, game.escapeEndsReplay);
    std::optional<Recorder> recorder;
    if (game.recording) top = &recorder.emplace(*top, game.seed, *game.recording);
    SeededGame seeded(*top, game.seed);

    GameEnd end;
    try {
        runProgram(seeded, observer);
    } catch (const ProgramExit& exit) {
        end.status = exit.status;
    }
    end.polls = seeded.polls();
    if (replayer) end.replay = replayer->end();
    return end;
}

GameEnd playGame(Platform& machine, const GameToPlay& game) {
    ProgramObserver observer;
    return playGame(machine, game, observer);
}

}  // namespace tarven
