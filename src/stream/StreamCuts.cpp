#include "stream/StreamCuts.h"

#include <algorithm>

namespace tarven::net {

namespace {
// Runs a message holds at most: far inside its largest size with keys of any length.
constexpr std::size_t kRunsPerMessage = 500;
}  // namespace

std::vector<RecordedKey> runsFrom(const Recording& stream, std::uint64_t from) {
    std::vector<RecordedKey> runs;
    std::uint64_t at = 0;  // the first poll of the run
    for (const RecordedKey& run : stream.keys) {
        const std::uint64_t keyAt = at + run.emptyPollsBefore;
        if (keyAt >= from) runs.push_back({keyAt - std::max(at, from), run.key});
        at = keyAt + 1;
    }
    const std::uint64_t end = at + stream.emptyPollsAfter;
    if (end > std::max(at, from)) runs.push_back({end - std::max(at, from), ""});
    return runs;
}

std::vector<Polls> pollsFrom(const Recording& stream, std::uint64_t from) {
    const std::vector<RecordedKey> runs = runsFrom(stream, from);
    std::vector<Polls> messages;
    for (std::size_t first = 0; first < runs.size(); first += kRunsPerMessage) {
        Polls polls{from, {}};
        for (std::size_t i = first; i < std::min(runs.size(), first + kRunsPerMessage); ++i) {
            polls.polls.push_back(runs[i]);
            from += pollsIn(runs[i]);
        }
        messages.push_back(std::move(polls));
    }
    return messages;
}

std::optional<Polls> partFrom(const Polls& polls, std::uint64_t from) {
    if (polls.from >= from) return polls;
    Polls rest{from, {}};
    std::uint64_t at = polls.from;
    for (const RecordedKey& run : polls.polls) {
        const std::uint64_t end = at + pollsIn(run);
        if (end > from) {
            // The run's key is its last poll, which is past `from`: only its empty polls are cut.
            const std::uint64_t cut = from > at ? from - at : 0;
            rest.polls.push_back({run.emptyPollsBefore - std::min(cut, run.emptyPollsBefore), run.key});
        }
        at = end;
    }
    std::erase_if(rest.polls, [](const RecordedKey& run) { return run.key.empty() && run.emptyPollsBefore == 0; });
    if (rest.polls.empty()) return std::nullopt;
    return rest;
}

}  // namespace tarven::net
