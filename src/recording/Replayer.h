#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "stream/RecordingFormat.h"

namespace tarven {

// The recorded results of the polls, one at a time.
class PollSource {
public:
    virtual ~PollSource() = default;
    // The next poll's key ("" for none), or nothing once the recording is used up.
    virtual std::optional<std::string> nextPoll() = 0;
};

// The polls of a recording read from its file.
class RecordingPolls : public PollSource {
public:
    explicit RecordingPolls(const Recording& recording) : recording_(recording) {}
    std::optional<std::string> nextPoll() override;

private:
    const Recording& recording_;
    std::size_t nextKey_ = 0;
    std::uint64_t emptyPollsDone_ = 0;  // of the run before the next key
};

// A recorded game played again, as a stage of its session: the game reads the recorded
// polls and, from the session's one generator given the recorded seed, the recorded random
// numbers, so it takes the recorded course, to the same pixels and tones. The machine
// still paces the game and shows it, and still has every poll made of it, but what its
// players press is not the game's: only Escape, when asked, ends the replay. Once the polls
// are used up, the session ends the program at the next poll.
class Replayer {
public:
    Replayer(PollSource& polls, bool escapeEnds) : source_(polls), escapeEnds_(escapeEnds) {}

    // The recorded key of this poll, given the key pressed at the machine; none when the
    // replay is over (end() says why).
    std::optional<std::string> poll(const std::string& pressed);

    enum class End { NotYet, RecordingUsedUp, Escape };
    End end() const { return end_; }
    std::uint64_t polls() const { return polls_; }  // the recorded polls handed to the game

private:
    PollSource& source_;
    bool escapeEnds_;
    std::uint64_t polls_ = 0;
    End end_ = End::NotYet;
};

}  // namespace tarven
