/*
 * Checks that HTTP dates convert to seconds since 1970 and back, using one known moment in several
 * spellings, a set of near-valid texts, and the Date header text, both for a given second and for
 * the current time.
 */
#include "net/http_date.hpp"

#include <chrono>
#include <gtest/gtest.h>

namespace {

// Sun, 06 Nov 1994 08:49:37 GMT
constexpr std::int64_t example = 784111777;

TEST(HttpDate, TheThreeFormsReadTheSameMoment) {
    // The last text shows that a one-digit day is accepted in the first form.
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", "Sun, 6 Nov 1994 08:49:37 GMT"})
        EXPECT_EQ(parseHttpDate(text), example) << text;
    // The two-digit year 70 means 1970. Zero is a real result here, distinct from the empty one
    // for an invalid date.
    EXPECT_EQ(parseHttpDate("Thu, 01-Jan-70 00:00:00 GMT"), 0);
    EXPECT_EQ(parseHttpDate("Tue, 29 Feb 2028 23:59:59 GMT"), 1835481599);
}

TEST(HttpDate, AnythingElseIsNoDate) {
    // Most differ from a valid date in one detail, such as a trailing space, a day the month
    // lacks, or hour 24. A one-digit hour is refused, unlike a one-digit day.
    for (const char* text : {"", "not a date", "Sun, 06 Nov 1994 08:49:37",
                             "Sun, 06 Nov 1994 08:49:37 GMT ", "Sun, 30 Feb 1994 08:49:37 GMT",
                             "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT",
                             "Sun, 06 Nov 1994 8:49:37 GMT", "06 Nov 1994 08:49:37 GMT"})
        EXPECT_FALSE(parseHttpDate(text)) << text;
}

TEST(HttpDate, FormatsTheFixedFormAndReadsItBack) {
    EXPECT_EQ(formatHttpDate(example), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // The last value exceeds a signed 32-bit integer.
    for (std::int64_t moment :
         {std::int64_t{0}, example, std::int64_t{1835481599}, std::int64_t{4102444800}})
        EXPECT_EQ(parseHttpDate(formatHttpDate(moment)), moment);
}

TEST(HttpDate, TheDateHeaderFollowsTheSecondAskedFor) {
    // Each thread keeps the last second it formatted: a second asked for again after another
    // must not get the other's text.
    for (std::int64_t second : {example, example, example + 1, example, std::int64_t{0}})
        EXPECT_EQ(httpDateFor(second), formatHttpDate(second)) << second;
}

TEST(HttpDate, TheDateHeaderIsTheCurrentTime) {
    using namespace std::chrono;
    // Rounded down because the header has whole seconds: at 10.7 it says 10, which would be below
    // an unrounded lower bound.
    const auto before = floor<seconds>(system_clock::now()).time_since_epoch().count();
    const auto date = parseHttpDate(httpDate());
    const auto after = floor<seconds>(system_clock::now()).time_since_epoch().count();
    ASSERT_TRUE(date);
    EXPECT_GE(*date, before);
    EXPECT_LE(*date, after);
}

} // namespace
