#include "replay/ReplayMarks.h"

#include "headless/HeadlessMachine.h"
#include "play/PlayGame.h"

namespace tarven {

namespace {

class Marker final : public ProgramListener {
public:
    explicit Marker(ReplayMarks& marks) : marks_(marks) {}

    void entered(const ProgramPhase& phase) override {
        if (phase.phase == Phase::Shop) marks_.shops.push_back(polls_);
        if (phase.phase == Phase::Aiming) marks_.shots.push_back(polls_);
        if (phase.phase == Phase::Banner) marks_.banner = polls_;
    }
    void polling(const GameState&) override { ++polls_; }

private:
    ReplayMarks& marks_;
    std::uint64_t polls_ = 0;
};

}  // namespace

ReplayMarks markReplay(const Recording& recording) {
    ReplayMarks marks;
    marks.polls = recording.polls();
    HeadlessMachine machine;
    machine.recordTones(false);
    machine.setSkipping(true);
    Marker marker(marks);
    ProgramObserver observer;
    observer.add(marker);
    RecordingPolls polls(recording);
    GameToPlay game;
    game.seed = recording.seed;
    game.replay = &polls;
    playGame(machine, game, observer);
    return marks;
}

}  // namespace tarven
