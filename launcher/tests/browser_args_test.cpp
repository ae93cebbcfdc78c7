/*
 * Table-driven checks of how the user's own browser switches are combined with the launcher's.
 * mergeBrowserArgs joins two switch strings, withDefaultBrowserSwitches adds the defaults, and
 * initBrowserArgs keeps its result in the environment variable named by browserArgsVariable. The
 * expected strings share one rule: a switch is known by the text before its first '=', and one the
 * user has already set stays as it is. The initBrowserArgs tests change this process's own
 * environment, so they unset the variable at the end.
 */
#include "platform/environment.hpp"
#include "window/browser_args.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(mergeBrowserArgs, addsOnlyUnknownKeys) {
    struct row {
        const char* existing;
        const char* extra;
        const char* merged;
    };
    // The first value of a key wins, also within the added switches: "--a=1 --a=2" adds just
    // --a=1. In "--x=a=b" the key is --x, so both "--x=c" and a bare "--x" count as known. Outer
    // blanks are trimmed, inner ones stay.
    const row rows[] = {
        {"", "--a=1 --a=2 --b", "--a=1 --b"},
        {"  --foo   --bar=1 ", "--bar=2 --baz", "--foo   --bar=1 --baz"},
        {"--js-flags=--expose-gc", windowBrowserSwitches.data(),
         "--js-flags=--expose-gc --renderer-process-limit=1"},
        {"--x=a=b", "--x=c --x", "--x=a=b"},
        {"\t", "", ""},
        {"--only", "  ", "--only"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(mergeBrowserArgs(r.existing, r.extra), r.merged)
            << "existing '" << r.existing << "', extra '" << r.extra << "'";
}

TEST(withDefaultBrowserSwitches, keepsTheUsersSwitches) {
    const std::string translate =
        "--disable-features=Translate,TranslateUI,msEdgeTranslate,msTranslate";
    struct row {
        std::string before;
        std::string after;
    };
    // Each default is judged by itself. A user's --disable-features=Foo is not joined with the
    // translate list but replaces it, while --accept-lang is still added.
    const row rows[] = {
        {"", std::string(defaultBrowserSwitches)},
        {"--disable-features=Foo", "--disable-features=Foo --accept-lang=uz,ru,en"},
        {"--accept-lang=en", "--accept-lang=en " + translate},
        {"  --foo ", "--foo " + std::string(defaultBrowserSwitches)},
        {"--a  --b", "--a  --b " + std::string(defaultBrowserSwitches)},
    };
    for (const auto& r : rows)
        EXPECT_EQ(withDefaultBrowserSwitches(r.before), r.after) << "'" << r.before << "'";
}

// The two steps as the launcher runs them: at start, then when the window is made.
TEST(initBrowserArgs, writesTheVariableForTheWindowStep) {
    const std::string name(browserArgsVariable);
    struct row {
        std::optional<std::string> userValue;
        std::string atWindow;
    };
    const row rows[] = {
        {std::nullopt,
         "--disable-features=Translate,TranslateUI,msEdgeTranslate,msTranslate "
         "--accept-lang=uz,ru,en --renderer-process-limit=1 --js-flags=--max-old-space-size=256"},
        {"--disable-features=Foo",
         "--disable-features=Foo --accept-lang=uz,ru,en --renderer-process-limit=1 "
         "--js-flags=--max-old-space-size=256"},
        {"--js-flags=--expose-gc",
         "--js-flags=--expose-gc --disable-features=Translate,TranslateUI,msEdgeTranslate,"
         "msTranslate --accept-lang=uz,ru,en --renderer-process-limit=1"},
    };
    for (const auto& r : rows) {
        if (r.userValue)
            setEnv(name, *r.userValue);
        else
            unsetEnv(name);
        initBrowserArgs();
        auto value = getEnv(name);
        ASSERT_TRUE(value.has_value());
        // The order is the user's switches, the defaults, then the window's. In the last row the
        // user's --js-flags keeps out the window's whole --js-flags, heap size included.
        EXPECT_EQ(mergeBrowserArgs(*value, windowBrowserSwitches), r.atWindow);
    }
    unsetEnv(name);
}

TEST(initBrowserArgs, setsTheVariableEvenWhenNothingIsAdded) {
    const std::string name(browserArgsVariable);
    // Both default keys are present, so the trimmed ends are the one change to the value.
    setEnv(name, "  --accept-lang=uz --disable-features=X  ");
    initBrowserArgs();
    EXPECT_EQ(getEnv(name), "--accept-lang=uz --disable-features=X");
    unsetEnv(name);
}

} // namespace
