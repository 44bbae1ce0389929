#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "stream/StreamCuts.h"

namespace tarven::net {
namespace {

// The stream sent to a guest that comes back, from the poll it holds on.
TEST(StreamTail, TheRunsFromAnyPollOn) {
    Recording stream;
    for (const RecordedKey& run : {RecordedKey{3, "a"}, RecordedKey{0, "b"}, RecordedKey{5, "c"}, RecordedKey{4, ""}}) {
        stream.add(run);
    }
    // Polls: 0-2 none, 3 a, 4 b, 5-9 none, 10 c, 11-14 none.
    struct Case {
        std::uint64_t from;
        std::vector<RecordedKey> runs;
    };
    const Case cases[] = {
        {0, {{3, "a"}, {0, "b"}, {5, "c"}, {4, ""}}},
        {2, {{1, "a"}, {0, "b"}, {5, "c"}, {4, ""}}},
        {3, {{0, "a"}, {0, "b"}, {5, "c"}, {4, ""}}},
        {4, {{0, "b"}, {5, "c"}, {4, ""}}},
        {7, {{3, "c"}, {4, ""}}},
        {11, {{4, ""}}},
        {13, {{2, ""}}},
        {15, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(runsFrom(stream, c.from), c.runs) << c.from;
}

// What a machine that holds the stream up to `from` takes of a message: the polls from
// there on, a run cut in its empty polls, never its key; nothing when all came before.
TEST(StreamTail, ThePartOfAMessageFromAPollOn) {
    const Polls polls{10, {{3, "a"}, {0, "b"}, {4, ""}}};  // 10-12 none, 13 a, 14 b, 15-18 none
    struct Case {
        std::uint64_t from;
        std::optional<Polls> part;
    };
    const Case cases[] = {
        {0, polls},
        {10, polls},
        {12, Polls{12, {{1, "a"}, {0, "b"}, {4, ""}}}},
        {14, Polls{14, {{0, "b"}, {4, ""}}}},
        {17, Polls{17, {{2, ""}}}},
        {19, std::nullopt},
        {40, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(partFrom(polls, c.from), c.part) << c.from;
}

}  // namespace
}  // namespace tarven::net
