/*
 * Feeds argument lists to parseOptions and compares the outcome and the values, then checks the
 * wording of the usage listing. No process is started, so the rows can cover many spellings
 * cheaply.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace {

using outcome = parsedCommandLine::outcome;

// The url and windowed fields count only when the expected result is run. In help and bad rows
// they are fillers.
struct optionCase {
    std::vector<std::string> args;
    outcome result;
    std::string url;
    bool windowed;
};

TEST(Options, EveryFormOfTheTwoOptions) {
    // One or two dashes are the same; three are an error. A separate -url takes the next argument
    // whatever it looks like, so "-url", "-windowed" sets the URL to "-windowed". Of two URLs the
    // later wins. The first positional, "-" or "--" ends the options, so a -windowed after "stop"
    // has no effect.
    const optionCase cases[] = {
        {{}, outcome::run, "", false},
        {{"-url=http://a:1"}, outcome::run, "http://a:1", false},
        {{"--url=http://a:1"}, outcome::run, "http://a:1", false},
        {{"-url", "http://a:1"}, outcome::run, "http://a:1", false},
        {{"--url", "http://a:1"}, outcome::run, "http://a:1", false},
        {{"--url="}, outcome::run, "", false},
        {{"-url", "-windowed"}, outcome::run, "-windowed", false},
        {{"-url=a", "-url=b"}, outcome::run, "b", false},
        {{"-windowed"}, outcome::run, "", true},
        {{"--windowed"}, outcome::run, "", true},
        {{"-windowed=true"}, outcome::run, "", true},
        {{"-windowed=false"}, outcome::run, "", false},
        {{"-windowed", "false"}, outcome::run, "", true}, // "false" is a positional
        {{"stop", "-windowed"}, outcome::run, "", false},
        {{"-", "-windowed"}, outcome::run, "", false},
        {{"--", "-windowed"}, outcome::run, "", false},
        {{"-windowed", "x", "-url=ignored"}, outcome::run, "", true},
        {{"-h"}, outcome::help, "", false},
        {{"--help"}, outcome::help, "", false},
        {{"-windowed", "-help"}, outcome::help, "", false},
        {{"-windowed=maybe"}, outcome::bad, "", false},
        {{"-windowed="}, outcome::bad, "", false},
        {{"-url"}, outcome::bad, "", false},
        {{"-verbose"}, outcome::bad, "", false},
        {{"---url=x"}, outcome::bad, "", false},
        {{"-=x"}, outcome::bad, "", false},
        {{"-URL=x"}, outcome::bad, "", false}};
    for (const optionCase& c : cases) {
        std::string shown;
        for (const auto& arg : c.args)
            shown += arg + " ";
        parsedCommandLine parsed = parseOptions(c.args);
        EXPECT_EQ(parsed.result, c.result) << shown;
        if (c.result == outcome::run) {
            EXPECT_EQ(parsed.values.url, c.url) << shown;
            EXPECT_EQ(parsed.values.windowed, c.windowed) << shown;
        }
        // A refused command line must also say why.
        if (c.result == outcome::bad) {
            EXPECT_FALSE(parsed.error.empty()) << shown;
        }
    }
}

TEST(Usage, ListsBothOptionsWithTheirHelpTexts) {
    std::string text = usageText("tormo");
    EXPECT_EQ(text.rfind("Usage of tormo:", 0), 0u);
    // The search text includes the line feed, the four blanks and the tab, so the layout is
    // checked as well as the words.
    EXPECT_NE(text.find("-url string\n    \ttormod manzili (http://IP:port)\n"), std::string::npos);
    EXPECT_NE(text.find("-windowed\n    \tto'liq ekran emas, oddiy oyna\n"), std::string::npos);
    // The product's version closes the listing, so that `tormo -h` tells which one this is.
    EXPECT_TRUE(text.ends_with("\nTormo " TORMO_VERSION "\n")) << text;
}

} // namespace
