/*
 * Stacks two counting wrappers on a headless machine and checks that a poll passes through both,
 * each counting it once, before it reaches the machine.
 */
#include <gtest/gtest.h>

#include "platform/ForwardingPlatform.h"
#include "HeadlessPlatform.h"

namespace tarven::test {
namespace {

// Counts the polls it hands on.
class PollCounter : public ForwardingPlatform {
public:
    PollCounter(Platform& inner, int& polls) : ForwardingPlatform(inner), polls_(polls) {}
    // Here inner is a wrapper itself. Were the base to treat it as an object to copy, top would
    // forward straight to the machine and middle would count nothing.
    PollCounter(PollCounter& inner, int& polls) : ForwardingPlatform(inner), polls_(polls) {}
    std::string pollKey() override {
        ++polls_;
        return ForwardingPlatform::pollKey();
    }

private:
    int& polls_;
};

TEST(ForwardingPlatform, AWrapperRoundAWrapperGoesThroughTheMiddleOne) {
    HeadlessPlatform machine;
    machine.typeKeys({"a", "b"});
    int inner = 0, outer = 0;
    PollCounter middle(machine, inner);
    PollCounter top(middle, outer);
    EXPECT_EQ(top.pollKey(), "a");
    EXPECT_EQ(top.pollKey(), "b");
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(machine.polls(), 2u);
}

}  // namespace
}  // namespace tarven::test
