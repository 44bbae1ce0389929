#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stream/KeyNumbers.h"

namespace tarven::net {
namespace {

// A receiver over connections that die: what it takes of the numbers that come, in order.
TEST(KeysTaken, EachKeyOnceAndAGapGivesUpTheKeysBetween) {
    struct Case {
        const char* what;
        std::uint64_t start;
        std::vector<std::uint64_t> arriving;
        std::vector<std::uint64_t> taken;
        std::uint64_t next;
    };
    const Case cases[] = {
        {"in order", 0, {0, 1, 2}, {0, 1, 2}, 3},
        {"the last two sent again over a new connection", 0, {0, 1, 2, 1, 2, 3}, {0, 1, 2, 3}, 4},
        {"two lost with a connection", 0, {0, 3, 4}, {0, 3, 4}, 5},
        {"a late one after the gap", 0, {0, 3, 1}, {0, 3}, 4},
        {"a count told by the other end", 5, {3, 4, 5}, {5}, 6},
    };
    for (const Case& c : cases) {
        KeysTaken keys(c.start);
        std::vector<std::uint64_t> taken;
        for (const std::uint64_t number : c.arriving) {
            const bool seen = keys.seen(number);
            const bool took = keys.take(number);
            EXPECT_NE(seen, took) << c.what << ", key " << number;
            if (took) taken.push_back(number);
        }
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(keys.next(), c.next) << c.what;
    }
    KeysTaken keys(2);
    EXPECT_FALSE(keys.skips(2));
    EXPECT_TRUE(keys.skips(3));
}

std::vector<int> numbers(const std::vector<std::string>& kept) {
    std::vector<int> out;
    for (const std::string& k : kept) out.push_back(std::stoi(k));
    return out;
}

// What a relay keeps of a guest's keys for its maker: the last few, and, while the maker
// is away, every one since it left.
TEST(KeptKeys, TheLastFewAndEverythingSinceTheOtherEndWentAway) {
    KeptKeys<std::string> kept;
    for (int n = 0; n < 6; ++n) kept.keep(n, std::to_string(n), 3);
    EXPECT_EQ(numbers(kept.from(0)), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(numbers(kept.from(4)), (std::vector<int>{4, 5}));
    EXPECT_TRUE(kept.from(6).empty());

    kept.holdFrom(6);
    for (int n = 6; n < 11; ++n) kept.keep(n, std::to_string(n), 3);
    kept.holdFrom(9);  // held already: the first number stays
    EXPECT_EQ(kept.heldFrom(), 6u);
    EXPECT_EQ(numbers(kept.from(0)), (std::vector<int>{6, 7, 8, 9, 10})) << "none the absent end lacks is dropped";

    kept.letGo();
    kept.keep(11, "11", 3);
    EXPECT_EQ(numbers(kept.from(0)), (std::vector<int>{9, 10, 11}));
    kept.forgetBefore(11);
    EXPECT_EQ(numbers(kept.from(0)), (std::vector<int>{11}));
}

// A guest's keys: numbered on from the host's count, and over a new connection the ones
// the host lacks sent again, within the last few.
TEST(KeysSent, NumberedOnAndTheUntakenSentAgain) {
    KeysSent sent(7, 4);
    for (const char* key : {"a", "b", "c", "d", "e", "f"}) sent.number(key);
    EXPECT_EQ(sent.next(), 13u);
    EXPECT_EQ(sent.again(11), (std::vector<Key>{{11, "e"}, {12, "f"}}));
    EXPECT_EQ(sent.again(5), (std::vector<Key>{{11, "e"}, {12, "f"}})) << "those taken stay forgotten";
    EXPECT_EQ(sent.again(13), std::vector<Key>{});
    // A receiver that counts past this end (it kept keys this end forgot it sent): the
    // numbers go on from its count, so that the next key is not dropped as seen.
    EXPECT_EQ(sent.again(20), std::vector<Key>{});
    EXPECT_EQ(sent.number("g"), (Key{20, "g"}));
}

}  // namespace
}  // namespace tarven::net
