// The log's summary of a failure that repeats: the first line at once, then one count per
// window while it goes on, never a line per call.
#include "ui/proxy/repeated_lines.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using clock_ = repeatedLines::clock;
using lines = std::vector<std::string>;

const std::string refused = "502: connection refused while connecting to 10.0.0.5:8250";

TEST(RepeatedLines, TheFirstIsWrittenRepeatsAreCountedOncePerWindow) {
    repeatedLines log(10s);
    const clock_::time_point t0{};
    EXPECT_EQ(log.note(refused, refused + " (GET /api/floor)", t0),
              lines{refused + " (GET /api/floor)"});
    EXPECT_FALSE(log.nextDue());
    for (int i = 1; i <= 14; ++i)
        EXPECT_TRUE(log.note(refused, refused + " (GET /api/status)", t0 + i * 500ms).empty());
    EXPECT_EQ(log.nextDue(), t0 + 10s);
    EXPECT_TRUE(log.due(t0 + 9s).empty());
    EXPECT_EQ(log.due(t0 + 10s), lines{refused + " (14 more in 10 s)"});

    // Still failing: the next window only counts too.
    EXPECT_TRUE(log.note(refused, refused + " (GET /api/status)", t0 + 12s).empty());
    EXPECT_EQ(log.due(t0 + 20s), lines{refused + " (1 more in 10 s)"});
    // A whole window without it: the next one is written in full again.
    EXPECT_TRUE(log.due(t0 + 30s).empty());
    EXPECT_EQ(log.note(refused, refused + " (GET /api/menu)", t0 + 31s),
              lines{refused + " (GET /api/menu)"});
}

TEST(RepeatedLines, KindsAreCountedApartAndAnOverdueCountComesBeforeTheNextLine) {
    repeatedLines log(10s);
    const clock_::time_point t0{};
    const std::string reset = "cut: connection reset while relaying the answer from 10.0.0.5:8250";
    EXPECT_EQ(log.note(refused, refused, t0), lines{refused});
    EXPECT_EQ(log.note(reset, reset, t0 + 1s), lines{reset});
    EXPECT_TRUE(log.note(refused, refused, t0 + 2s).empty());
    EXPECT_EQ(log.nextDue(), t0 + 10s);
    // No timer ran: the count that fell due is written before the line that follows it.
    EXPECT_EQ(log.note(reset, reset + " again", t0 + 12s),
              (lines{refused + " (1 more in 10 s)", reset + " again"}));
}

} // namespace
