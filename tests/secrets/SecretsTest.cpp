#include "secrets/Secrets.h"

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

}  // namespace
}  // namespace tarven::secrets
