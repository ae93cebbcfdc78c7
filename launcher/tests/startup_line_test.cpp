/*
 * Checks the startup line as whole text, and the choice of server address that it reports. The
 * choice is driven through functions that take the option, the environment value and the agent as
 * arguments, so a row can set each source without a real agent or a changed environment. Each
 * located address is also compared with what resolveURLFrom gives for the same inputs, which keeps
 * the two from drifting apart.
 */
#include "startup_line.hpp"

#include <gtest/gtest.h>

namespace {

// The rows cover all four sources' labels. An empty second field leaves no brackets after the
// version, while "3f9c2e1" gives "0.2.0 (3f9c2e1)"; the last flag picks "oyna" or "brauzer".
TEST(StartupLine, NamesTheBuildTheServerWithItsSourceAndTheUi) {
    const struct {
        startupFacts facts;
        const char* line;
    } cases[] = {
        {{"0.1.1", "", {"http://10.0.0.5:8250", urlSource::option}, "http://127.0.0.1:40001", true},
         "Tormo 0.1.1 ishga tushdi; server http://10.0.0.5:8250 (-url); UI http://127.0.0.1:40001 "
         "(oyna)"},
        {{"0.1.1",
          "",
          {"http://192.168.1.20:8250", urlSource::environment},
          "http://127.0.0.1:1",
          false},
         "Tormo 0.1.1 ishga tushdi; server http://192.168.1.20:8250 (TORMO_URL); UI "
         "http://127.0.0.1:1 (brauzer)"},
        {{"0.2.0",
          "3f9c2e1",
          {"http://127.0.0.1:9000", urlSource::agent},
          "http://127.0.0.1:2",
          true},
         "Tormo 0.2.0 (3f9c2e1) ishga tushdi; server http://127.0.0.1:9000 (Pendo agenti); UI "
         "http://127.0.0.1:2 (oyna)"},
        {{"0.1.1", "", {"http://127.0.0.1:8250", urlSource::fallback}, "http://127.0.0.1:3", false},
         "Tormo 0.1.1 ishga tushdi; server http://127.0.0.1:8250 (standart); UI http://127.0.0.1:3 "
         "(brauzer)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startupLine(c.facts), c.line);
}

// The source goes with the choice resolveURL makes, whatever the later sources hold.
TEST(StartupLine, TheSourceIsTheOneThatGaveTheUrl) {
    const auto agent = [] { return std::string("http://127.0.0.1:9000"); };
    // An empty string is how an agent says it has no address.
    const auto noAgent = [] { return std::string(); };
    // Each row blanks one more source, in order of precedence. An environment value of "" counts
    // as unset, just as nullptr does.
    const struct {
        const char* option;
        const char* environment;
        bool agentAnswers;
        urlSource source;
    } cases[] = {
        {"http://10.0.0.5:8250/", "http://192.168.1.20:8250", true, urlSource::option},
        {"", "http://192.168.1.20:8250/", true, urlSource::environment},
        {"", "", true, urlSource::agent},
        {"", nullptr, true, urlSource::agent},
        {"", nullptr, false, urlSource::fallback},
    };
    for (const auto& c : cases) {
        auto located = locateServerFrom(c.option, c.environment, c.agentAnswers ? agent : noAgent);
        // Streaming a null `const char*` is undefined, hence the check before the environment
        // value is printed.
        EXPECT_EQ(located.source, c.source)
            << c.option << " | " << (c.environment ? c.environment : "");
        EXPECT_EQ(located.url,
                  resolveURLFrom(c.option, c.environment, c.agentAnswers ? agent : noAgent));
    }
    EXPECT_EQ(thisStartup({}, "", true).version, TORMO_VERSION);
}

} // namespace
