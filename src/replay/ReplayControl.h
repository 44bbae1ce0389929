#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/FramebufferPlatform.h"
#include "platform/ReplayScrub.h"
#include "session/GameSession.h"
#include "replay/ReplayMarks.h"

namespace tarven {

// A recorded game on a machine, scrubbed: paused, played at ¼× to 16×, sent to the next or
// the previous shot or shop visit, the start, the end or a point of the timeline.
//
// It is the replay's source of polls, so it knows how many the game has read: its place.
// A jump goes from the marks' last snapshot at or before the place asked for, or from
// where the game is when that is nearer: it ends the program at its next poll and takes
// it up again at the snapshot, then runs the game on, skipping
// (FramebufferPlatform::setSkipping), to the place. The game lands on the state, the
// screen and the tones that playing there gives, since it is the same game on the same
// machine from a point it stood at, only without waits.
class ReplayControl final : public PollSource, public ReplayScrubber {
public:
    ReplayControl(const Recording& recording, ReplayMarks marks, FramebufferPlatform& machine);

    // Plays the replay on the machine, from the start to its end, however many times a
    // jump takes it up again elsewhere.
    GameEnd play(bool escapeEnds, ProgramObserver& observer);

    std::optional<std::string> nextPoll() override;

    void press(ReplayKey key) override;
    void jumpToFraction(double fraction) override;
    void jumpTo(std::uint64_t polls);
    bool holding() const override { return paused_ && !jumping(); }
    ReplayTimeline timeline() const override;

    std::uint64_t place() const { return place_; }
    bool paused() const { return paused_; }
    double speed() const;
    bool jumping() const { return restart_ || place_ < target_; }
    const ReplayMarks& marks() const { return marks_; }
    // "replay 1:23 of 4:56, 4x, paused": told whenever it changes.
    std::string words() const;
    void onWords(std::function<void(const std::string&)> told) { told_ = std::move(told); }

private:
    void setTarget(std::uint64_t polls);
    void seek(std::uint64_t place);
    void tell();

    const Recording& recording_;
    ReplayMarks marks_;
    FramebufferPlatform& machine_;
    const ReplaySnapshot* from_ = nullptr;  // where the program is taken up next; none: the start
    std::size_t nextRun_ = 0;               // the recording's run of polls being read
    std::uint64_t readInRun_ = 0;
    std::uint64_t place_ = 0;
    std::uint64_t target_ = 0;
    bool restart_ = false;
    bool paused_ = false;
    int speedStep_ = 0;  // 2^step times the game's pace
    std::function<void(const std::string&)> told_;
    std::string lastWords_;
};

class GameStatus;
class MenuOverlay;

// A recorded game watched on a machine, as the window and the page both watch one: played
// at its own pace, scrubbed by the machine's keys and timeline (`scrubbedBy` is handed the
// replay, and none once it is over), its progress told through `status`, and the menu
// offering a replay's choices meanwhile. Escape ends it.
GameEnd watchReplay(const Recording& recording, FramebufferPlatform& machine,
                    const std::function<void(ReplayScrubber*)>& scrubbedBy, GameStatus& status, MenuOverlay& menu,
                    ProgramObserver& observer);

}  // namespace tarven
