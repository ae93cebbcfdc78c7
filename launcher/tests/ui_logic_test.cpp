/*
 * Checks the decision logic behind the local UI server without opening a socket or waiting in real
 * time. The first tests feed literal Host values and paths to pure functions and compare the
 * answers, so a new rule usually means a new table row. The later ones drive an activity record by
 * hand, setting its last touch and its in-flight count, and then run the idle wait on a clock that
 * moves only when it is asked to sleep. Counting those sleeps shows exactly when the wait ends.
 */
#include "idle_exit.hpp"
#include "ui/activity.hpp"
#include "ui/host_guard.hpp"
#include "ui/mux.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(HostGuard, OnlyTheListenerAddressOrLocalhostWithItsPort) {
    struct {
        const char* host;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:4567", true},
        {"localhost:4567", true},
        {"LOCALHOST:4567", false},
        {"Localhost:4567", false},
        {"127.0.0.1", false},
        {"localhost", false},
        {"[::1]:4567", false},
        {"127.0.0.1:4568", false},
        {"127.0.0.1:45670", false},
        {"evil.example:4567", false},
        {"", false},
        {"127.0.0.1:4567 ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostAllowed(c.host, "127.0.0.1:4567"), c.allowed) << c.host;
}

TEST(Mux, LongestPatternWinsAndEveryOtherPathIsTheFrontEnd) {
    // A pattern ending in a slash covers everything below it, while "/healthz" and "/_alive" match
    // only as a whole, so "/healthz/" falls through to the front end.
    struct {
        const char* path;
        route target;
    } cases[] = {
        {"/api/", route::proxy},         {"/api/tables/7", route::proxy},
        {"/healthz", route::proxy},      {"/healthz/", route::frontend},
        {"/healthzz", route::frontend},  {"/_alive", route::alive},
        {"/_alive/", route::frontend},   {"/", route::frontend},
        {"/tables/12", route::frontend}, {"/apix", route::frontend},
        {"/API/x", route::frontend},
    };
    for (const auto& c : cases) {
        muxDecision decision = routeRequest(c.path, "");
        EXPECT_EQ(decision.target, c.target) << c.path;
        // An empty location means that the request is handled directly, without a redirect.
        EXPECT_EQ(decision.location, "") << c.path;
    }
}

// The path is cleaned first and then matched, so "/./api" reaches "/api/" in a single redirect.
// The location is percent-encoded again: a "?" inside the path becomes "%3F" and cannot start a
// query, while the real query is appended as it came.
TEST(Mux, UncleanPathsAndTheBareApiAreRedirected) {
    struct {
        const char* path;
        const char* query;
        const char* location;
    } cases[] = {
        {"/api", "", "/api/"},
        {"/api", "x=1", "/api/?x=1"},
        {"/./api", "", "/api/"},
        {"/a/../api/x", "", "/api/x"},
        {"//api/x", "q", "/api/x?q"},
        {"/api//x", "", "/api/x"},
        {"/assets/./a.js", "", "/assets/a.js"},
        {"/x/..", "", "/"},
        {"/../..", "", "/"},
        {"/a/b/../", "", "/a/"},
        {"/a b/./c", "", "/a%20b/c"},
        {"/a?b/./", "", "/a%3Fb/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(routeRequest(c.path, c.query).location, c.location) << c.path;
}

TEST(CleanPath, KeepsATrailingSlash) {
    EXPECT_EQ(cleanPath(""), "/");
    EXPECT_EQ(cleanPath("a/b"), "/a/b");
    EXPECT_EQ(cleanPath("/a/b/"), "/a/b/");
    // The last element is ".." with no slash after it, so the result has none either; the next
    // case differs only in that slash.
    EXPECT_EQ(cleanPath("/a/./b/.."), "/a");
    EXPECT_EQ(cleanPath("/a/./b/../"), "/a/");
}

TEST(CleanPath, ElementsThatOnlyLookLikeDotsAreKept) {
    struct {
        const char* path;
        const char* clean;
    } cases[] = {
        {"/a//b", "/a/b"},
        {"//", "/"},
        {"/a/.", "/a"},
        {"/..", "/"},
        {"/a/..b", "/a/..b"},
        {"/.well-known/x", "/.well-known/x"},
        {"/api/tables/12", "/api/tables/12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanPath(c.path), c.clean) << c.path;
}

TEST(Activity, IdleIsZeroWhileAnyRequestIsInFlight) {
    const std::int64_t start = 1'000'000'000'000;
    for (int inflight : {0, 1, 2}) {
        uiActivity activity;
        activity.touchAt(start);
        activity.inflight = inflight;
        auto later = activity.idleAt(start + 10'000'000'000);
        EXPECT_EQ(later, inflight == 0 ? 10s : 0s) << inflight;
    }
    // Two in flight, one ends: still busy.
    uiActivity activity;
    activity.inflight += 2;
    activity.inflight -= 1;
    // This record was never touched, so its last touch is still 0 and only the remaining request
    // keeps the idle time from being 1000 s.
    EXPECT_EQ(activity.idleAt(start), 0s);
}

// A clock that only moves when browser mode sleeps.
struct simulatedClock {
    std::int64_t now = 5'000'000'000'000;
    int sleeps = 0;
    std::chrono::nanoseconds extraPerSleep{0};
    // The returned functions hold a pointer to this object, so it must outlive them.
    idleClock clock() {
        return {[this](std::chrono::nanoseconds d) {
                    ++sleeps;
                    now += (d + extraPerSleep).count();
                },
                [this] { return now; }};
    }
};

TEST(IdleExit, EndsOnlyWhenIdleIsStrictlyLongerThanTheLimit) {
    // Sleeps of exactly 30 s: at the tenth check the idle time is exactly 300 s, not enough.
    simulatedClock exact;
    uiActivity activity;
    activity.touchAt(exact.now);
    waitUntilIdle(activity, exact.clock());
    EXPECT_EQ(exact.sleeps, 11);

    // Real sleeps last a little longer: the tenth check ends it.
    simulatedClock real;
    real.extraPerSleep = 1ms;
    activity.touchAt(real.now);
    waitUntilIdle(activity, real.clock());
    EXPECT_EQ(real.sleeps, 10);
}

TEST(IdleExit, ARequestInFlightKeepsItRunning) {
    simulatedClock sim;
    uiActivity activity;
    activity.touchAt(sim.now);
    activity.inflight = 1;
    // The request ends after an hour; the idle time then counts from its end.
    auto clock = sim.clock();
    idleClock watching{[&](std::chrono::nanoseconds d) {
                           clock.sleep(d);
                           // The wrapped sleep has already advanced the time, so the touch lands
                           // at 120 × 30 s = 3600 s.
                           if (sim.sleeps == 120) {
                               activity.touchAt(sim.now);
                               activity.inflight = 0;
                           }
                       },
                       clock.now};
    waitUntilIdle(activity, watching);
    // 120 sleeps while busy, then 11 more, because the tenth gives exactly 300 s.
    EXPECT_EQ(sim.sleeps, 131);
}

} // namespace
