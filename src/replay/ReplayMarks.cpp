/*
 * Plays a recording through once with a listener attached to the program. The listener counts the
 * polls and notes that count as a shop, an aim or the banner begins. Where the program can be
 * resumed, and far enough from the last time, it also copies the state, screen and random numbers,
 * for a later jump to start from.
 */
#include "replay/ReplayMarks.h"

#include <algorithm>

#include "headless/HeadlessMachine.h"
#include "platform/ProgramExit.h"
#include "session/GameSession.h"

namespace tarven {

namespace {

class Marker final : public ProgramListener {
public:
    Marker(ReplayMarks& marks, const HeadlessMachine& machine, const GameSession& session)
        : marks_(marks), machine_(machine), session_(session) {}

    void started(const GameState& state) override { state_ = &state; }
    void entered(const ProgramPhase& phase) override {
        if (phase.phase == Phase::Shop) marks_.shops.push_back(polls_);
        if (phase.phase == Phase::Aiming) marks_.shots.push_back(polls_);
        if (phase.phase == Phase::Banner) marks_.banner = polls_;
        // With no snapshot yet the spacing counts from 0, so the first comes at poll 1250 or
        // later; one taken at 1300 puts the next at 2550 or later.
        const std::uint64_t last = marks_.snapshots.empty() ? 0 : marks_.snapshots.back().place;
        if (canResumeAt(phase) && polls_ >= last + kSnapshotSpacing) {
            marks_.snapshots.push_back({polls_, {*state_, phase}, machine_.screen(), session_.random()});
        }
    }
    void polling(const GameState&) override { ++polls_; }

private:
    ReplayMarks& marks_;
    const HeadlessMachine& machine_;
    const GameSession& session_;
    const GameState* state_ = nullptr;
    std::uint64_t polls_ = 0;
};

}  // namespace

const ReplaySnapshot* ReplayMarks::snapshotFor(std::uint64_t place) const {
    // Finds the first snapshot past the place and steps back one: with snapshots at 1300 and 2600,
    // place 2600 gives the second and 1299 gives none. The search needs them in rising order,
    // which holds as the poll count never falls.
    const auto after = std::upper_bound(snapshots.begin(), snapshots.end(), place,
                                        [](std::uint64_t p, const ReplaySnapshot& s) { return p < s.place; });
    return after == snapshots.begin() ? nullptr : &*(after - 1);
}

ReplayMarks markReplay(const Recording& recording) {
    ReplayMarks marks;
    marks.polls = recording.polls();
    HeadlessMachine machine;
    machine.recordTones(false);
    machine.setSkipping(true);
    RecordingPolls polls(recording);
    SessionAsked asked = SessionAsked::replay(polls, recording.seed);
    ProgramObserver observer;
    GameSession session(machine, asked, observer);
    Marker marker(marks, machine, session);
    const ProgramObserver::Listening marking(observer, marker);
    try {
        runProgram(session, observer);
    } catch (const ProgramExit&) {
        // the recording's end
    }
    return marks;
}

}  // namespace tarven
