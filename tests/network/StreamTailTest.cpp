#include <gtest/gtest.h>

#include <vector>

#include "netplay/NetPlatforms.h"
#include "network/NetSession.h"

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

}  // namespace
}  // namespace tarven::net
