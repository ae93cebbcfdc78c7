#include "platform/process.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(systemProcessRunner, reportsHowTheChildEnded) {
    auto& runner = systemProcessRunner();

    auto ok = runner.runHidden("sh", {"-c", "exit 0"}, deadlineIn(10s));
    EXPECT_TRUE(ok.succeeded());

    auto three = runner.runHidden("sh", {"-c", "exit 3"}, deadlineIn(10s));
    EXPECT_TRUE(three.started);
    EXPECT_FALSE(three.killed);
    EXPECT_EQ(three.exitCode, 3);
    EXPECT_FALSE(three.succeeded());

    auto missing = runner.runHidden("tormo-no-such-program", {}, deadlineIn(10s));
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("tormo-no-such-program"), std::string::npos);

    // Arguments arrive unchanged, blanks and quotes included.
    auto args = runner.runHidden("sh", {"-c", R"(test "$1" = "a 'b' \"c\"")", "sh", R"(a 'b' "c")"},
                                 deadlineIn(10s));
    EXPECT_TRUE(args.succeeded());
}

TEST(systemProcessRunner, killsAChildPastItsDeadline) {
    auto slow = systemProcessRunner().runHidden("sleep", {"30"}, deadlineIn(200ms));
    EXPECT_TRUE(slow.started);
    EXPECT_TRUE(slow.killed);
    EXPECT_FALSE(slow.succeeded());
    EXPECT_EQ(slow.error, "signal: killed");
}

} // namespace
