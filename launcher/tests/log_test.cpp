/*
 * Captures standard error around logLine and checks that a message gets exactly one line feed,
 * whether or not it brings its own.
 */
#include "log.hpp"

#include <gtest/gtest.h>
#include <regex>

TEST(LogLine, StampThenMessageWithOneLineFeed) {
    for (const char* message : {"tormo: hello", "tormo: ends\n"}) {
        testing::internal::CaptureStderr();
        logLine(message);
        std::string out = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(std::regex_match(
            out, std::regex(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} tormo: \w+\n)")))
            << out;
    }
}
