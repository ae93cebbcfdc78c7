/*
 * Runs parseOptions over a table of argument lists and searches the text of usageText for the
 * exact entry each option should have. Each row expects run, help or bad, and that outcome decides
 * what else is checked. Usage entries are looked up one by one, so their order is not tested.
 */
#include "options.hpp"

#include <gtest/gtest.h>

namespace {

using outcome = parsedCommandLine::outcome;

// Rows for help and bad hold "" and false as fillers: the test compares url and windowed only when
// run is expected.
struct optionCase {
    std::vector<std::string> args;
    outcome result;
    std::string url;
    bool windowed;
};

TEST(Options, EveryFormOfTheTwoOptions) {
    // A bare url takes the next argument whatever it looks like, so "-url", "-windowed" gives the
    // url "-windowed"; windowed takes a value only after "=". Parsing ends at the first
    // positional, "-" or "--": "-windowed", "x", "-url=ignored" leaves the url empty.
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
        // Rows have no name, so the joined arguments tell which one failed.
        std::string shown;
        for (const auto& arg : c.args)
            shown += arg + " ";
        parsedCommandLine parsed = parseOptions(c.args);
        EXPECT_EQ(parsed.result, c.result) << shown;
        if (c.result == outcome::run) {
            EXPECT_EQ(parsed.values.url, c.url) << shown;
            EXPECT_EQ(parsed.values.windowed, c.windowed) << shown;
        }
        // The wording of the message is left free; only an empty one fails.
        if (c.result == outcome::bad) {
            EXPECT_FALSE(parsed.error.empty()) << shown;
        }
    }
}

TEST(Usage, ListsEachOptionWithItsTypeHelpAndDefault) {
    std::string text = usageText("tormo");
    // rfind from position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Usage of tormo:\n", 0), 0u) << text;
    struct {
        const char* option;
        const char* type;
        const char* help;
        const char* defaultValue;
    } options[] = {
        {"url", "string", "tormod manzili (http://IP:port)",
         "bo'sh (TORMO_URL, Pendo agenti, http://127.0.0.1:8250)"},
        {"windowed", "bool", "to'liq ekran emas, oddiy oyna", "false"},
    };
    for (const auto& o : options) {
        // The newline in front ties the entry to the start of a line.
        const std::string entry = std::string("\n  -") + o.option + " " + o.type + "\n    \t" +
                                  o.help + "\n    \tstandart: " + o.defaultValue + "\n";
        EXPECT_NE(text.find(entry), std::string::npos) << o.option << "\n" << text;
    }
    // The product's version closes the listing, so that `tormo -h` tells which one this is.
    EXPECT_TRUE(text.ends_with("\nTormo " TORMO_VERSION "\n")) << text;
}

} // namespace
