/*
 * Unrolls a recording's run-length form into single polls and feeds them to the game until the
 * polls run out or Escape ends the replay.
 */
#include "recording/Replayer.h"

#include "input/KeyTable.h"

namespace tarven {

std::optional<std::string> RecordingPolls::nextPoll() {
    if (nextKey_ < recording_.keys.size()) {
        const RecordedKey& key = recording_.keys[nextKey_];
        // With emptyPollsBefore 2, three calls give "", "" and then the key; the count restarts
        // for the next run.
        if (emptyPollsDone_ < key.emptyPollsBefore) {
            ++emptyPollsDone_;
            return std::string();
        }
        ++nextKey_;
        emptyPollsDone_ = 0;
        return key.key;
    }
    if (emptyPollsDone_ < recording_.emptyPollsAfter) {
        ++emptyPollsDone_;
        return std::string();
    }
    return std::nullopt;
}

std::optional<std::string> Replayer::poll(const std::string& pressed) {
    // Tested before the source is asked, so an ending Escape neither uses up nor counts a recorded
    // poll.
    if (escapeEnds_ && pressed == escapeKey()) {
        end_ = End::Escape;
        return std::nullopt;
    }
    std::optional<std::string> recorded = source_.nextPoll();
    if (!recorded) {
        end_ = End::RecordingUsedUp;
        return std::nullopt;
    }
    ++polls_;
    return recorded;
}

}  // namespace tarven
