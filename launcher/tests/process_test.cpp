/*
 * Runs small real programs through the process runner and checks how an exit status, a failed
 * start and a passed deadline are reported.
 */
#include "platform/process.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(systemProcessRunner, reportsHowTheChildEnded) {
    auto& runner = systemProcessRunner();

    auto ok = runner.runHidden("sh", {"-c", "exit 0"}, deadlineIn(10s));
    EXPECT_TRUE(succeeded(ok));

    // A nonzero status is still a value, not an error; succeeded() additionally wants it to be 0.
    auto three = runner.runHidden("sh", {"-c", "exit 3"}, deadlineIn(10s));
    ASSERT_TRUE(three) << three.error().text; // it ran to its end
    EXPECT_EQ(*three, 3);
    EXPECT_FALSE(succeeded(three));

    auto missing = runner.runHidden("tormo-no-such-program", {}, deadlineIn(10s));
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text.find("tormo-no-such-program"), std::string::npos);

    // Arguments arrive unchanged, blanks and quotes included.
    auto args = runner.runHidden("sh", {"-c", R"(test "$1" = "a 'b' \"c\"")", "sh", R"(a 'b' "c")"},
                                 deadlineIn(10s));
    // For sh -c, the argument after the script becomes $0, so the second "sh" fills that place and
    // the quoted text arrives as $1.
    EXPECT_TRUE(succeeded(args));
}

TEST(systemProcessRunner, killsAChildPastItsDeadline) {
    auto slow = systemProcessRunner().runHidden("sleep", {"30"}, deadlineIn(200ms));
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().text, "signal: killed");
}

} // namespace
