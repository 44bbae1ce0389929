#include "secrets/Secrets.h"
#include "secrets/SeatToken.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarven::secrets {
namespace {

TEST(Secrets, TokensAreHexOfTheirLengthAndNeverTheSame) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string token = newHexToken(16);
        ASSERT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        EXPECT_TRUE(seen.insert(token).second) << token;
    }
}

TEST(Secrets, SameSecretOnlyForTheSameBytes) {
    struct Case {
        std::string a, b;
        bool same;
    };
    const Case cases[] = {
        {"5a3f", "5a3f", true}, {"5a3f", "5a3e", false}, {"5a3f", "ba3f", false},
        {"5a3f", "5a3f0", false}, {"", "", true}, {std::string("a\0b", 3), std::string("a\0c", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(sameSecret(c.a, c.b), c.same) << c.a << " / " << c.b;
}

// A seat is held by its own token alone: a free one, or one whose token is not known
// here, by nothing anybody shows, the empty token and any word that once marked it included.
TEST(SeatToken, HeldByItsOwnTokenAlone) {
    const std::string token(32, 'c');
    struct Case {
        const char* what;
        SeatToken seat;
        bool free;
    };
    const Case cases[] = {
        {"free", SeatToken(), true}, {"its token unknown", SeatToken::unknown(), false}, {"given", SeatToken(token), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.seat.free(), c.free) << c.what;
        for (const std::string& shown : {std::string(), std::string("?"), std::string(32, 'd')}) {
            EXPECT_FALSE(c.seat.heldBy(shown)) << c.what << ", shown \"" << shown << '"';
        }
        EXPECT_EQ(c.seat.heldBy(token), c.seat.text() == token) << c.what;
    }
}

}  // namespace
}  // namespace tarven::secrets
