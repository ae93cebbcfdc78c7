/*
 * Checks how the launcher settles on a server address and then waits for that server.
 * resolveURLFrom chooses between the option, the environment and the agent; agentOpenUrl reads the
 * agent's JSON, fromPendoAt fetches it over HTTP, and waitReady keeps trying until something
 * answers. The network tests talk to a scriptedServer whose callback plays the other side, with
 * delays set well apart from the limits under test. waitReady's outcome is judged by the log, the
 * time taken and what the server saw.
 */
#include "agent_status.hpp"
#include "discovery.hpp"
#include "net_helpers.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ResolveURL, TakesTheFirstSourceThatIsSetAndTrimsSlashes) {
    // Counts the calls to the agent, which must be asked only when the option and the environment
    // are both empty.
    int agentAsked = 0;
    auto agent = [&](const std::string& answer) {
        return [&agentAsked, answer] {
            ++agentAsked;
            return answer;
        };
    };
    struct {
        std::string option;
        const char* environment;
        std::string agentAnswer;
        std::string expected;
        int agentAsks;
    } cases[] = {
        {"http://10.0.0.5:8250///", "http://env:1", "http://agent:1", "http://10.0.0.5:8250", 0},
        {"", "http://192.168.1.20:8250/", "http://agent:1", "http://192.168.1.20:8250", 0},
        {"", "", "http://agent:1", "http://agent:1", 1},
        {"", nullptr, "http://agent:1", "http://agent:1", 1},
        {"", nullptr, "", "http://127.0.0.1:8250", 1},
        {" ", nullptr, "", " ", 0}, // no whitespace trimming: a blank option is a value
        {"/", nullptr, "http://agent:1", "", 0},
    };
    for (const auto& c : cases) {
        agentAsked = 0;
        EXPECT_EQ(resolveURLFrom(c.option, c.environment, agent(c.agentAnswer)), c.expected)
            << c.option;
        EXPECT_EQ(agentAsked, c.agentAsks) << c.option;
    }
}

TEST(AgentStatus, PicksTheFirstUsableTormoEntry) {
    // The slug must match exactly, and entries that are null or have an empty openUrl are passed
    // over; "stopped" does not rule an entry out. A value of the wrong type spoils the whole
    // answer, even in an entry after a usable one. Text after the complete JSON value is ignored,
    // but a value that is cut off gives nothing.
    struct {
        std::string body;
        std::string expected;
    } cases[] = {
        {R"({"apps":[{"slug":"tormo","state":"stopped","openUrl":"http://127.0.0.1:9000/"}]})",
         "http://127.0.0.1:9000"},
        {R"({"apps":[{"slug":"tormo","openUrl":""},{"slug":"tormo","openUrl":"http://b:2//"}]})",
         "http://b:2"},
        {R"({"apps":[{"slug":"other","openUrl":"http://a:1"},{"slug":"tormo","openUrl":"http://b:2"}]})",
         "http://b:2"},
        {R"({"apps":[{"slug":"Tormo","openUrl":"http://a:1"}]})", ""},
        {R"({"apps":[{"slug":"tormo ","openUrl":"http://a:1"}]})", ""},
        {R"({"apps":[{"slug":"tormo","openUrl":"http://a:1","extra":[1,2]}],"version":3} trailing)",
         "http://a:1"},
        {R"({"apps":[null,{"slug":"tormo","openUrl":"http://a:1"}]})", "http://a:1"},
        {R"({"apps":null})", ""},
        {R"({})", ""},
        {R"(null)", ""},
        {R"({"apps":{}})", ""},
        {R"({"apps":[{"slug":"tormo","openUrl":"http://a:1"},{"slug":5}]})", ""},
        {R"({"apps":[{"slug":"tormo","openUrl":7}]})", ""},
        {R"([{"slug":"tormo","openUrl":"http://a:1"}])", ""},
        {R"({"apps":[{"slug":"tormo","openUrl":"http://a:1"})", ""}, // cut off
        {"not json at all", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(agentOpenUrl(c.body), c.expected) << c.body;
}

std::string answer(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

TEST(FromPendo, AsksTheAgentOverHttpWhateverTheStatus) {
    const std::string body = R"({"apps":[{"slug":"tormo","openUrl":"http://127.0.0.1:9000/"}]})";
    scriptedServer agent([&](int fd, const std::string&) {
        writeAll(fd, answer("500 Internal Server Error", body));
    });
    EXPECT_EQ(fromPendoAt(agent.url() + "/status", 2s), "http://127.0.0.1:9000");
    ASSERT_EQ(agent.heads().size(), 1u);
    // rfind with position 0 can match at the start only, so this is a prefix test.
    EXPECT_EQ(agent.heads()[0].rfind("GET /status HTTP/1.1\r\n", 0), 0u);
}

TEST(FromPendo, GivesNothingWhenTheAgentIsTooSlowOrAbsent) {
    const std::string body = R"({"apps":[{"slug":"tormo","openUrl":"http://a:1"}]})";
    // The head arrives in time but the body only after the limit: the exchange is cut off.
    scriptedServer slowBody([&](int fd, const std::string&) {
        std::string full = answer("200 OK", body);
        // Holding back the last 5 bytes leaves the JSON incomplete, so it cannot be accepted
        // early. They follow after 700 ms, well past the 300 ms limit.
        writeAll(fd, full.substr(0, full.size() - 5));
        std::this_thread::sleep_for(700ms);
        writeAll(fd, full.substr(full.size() - 5));
    });
    EXPECT_EQ(fromPendoAt(slowBody.url() + "/status", 300ms), "");

    EXPECT_EQ(fromPendoAt("http://127.0.0.1:" + std::to_string(unusedPort()) + "/status", 300ms),
              "");
}

std::string hexSize(const std::string& data) {
    char text[16];
    // Chunk sizes are written in hexadecimal: 26 bytes become "1a".
    std::snprintf(text, sizeof text, "%zx", data.size());
    return text;
}

TEST(FromPendo, TakesTheFirstJsonValueAsSoonAsItIsComplete) {
    // An agent that sends its record and keeps the connection open, as if more were to come.
    const std::string record = R"({"apps":[{"slug":"tormo","openUrl":"http://127.0.0.1:9000/"}]})";
    // In each case the body has not properly ended: the connection stays open, the final zero-size
    // chunk is absent, or fewer than the promised 1000 bytes arrive. The last case cuts the record
    // at bytes 20 and 50 and adds the start of a second value, which must not spoil the first.
    struct {
        const char* name;
        std::vector<std::string> writes;
    } cases[] = {
        {"close-delimited", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + record}},
        {"chunked",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hexSize(record) + "\r\n" +
          record + "\r\n"}},
        {"longer than sent", {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + record + "\n"}},
        {"in pieces",
         {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + record.substr(0, 20),
          record.substr(20, 30), record.substr(50) + "{\"apps\":"}},
    };
    for (const auto& c : cases) {
        scriptedServer agent([&](int fd, const std::string&) {
            for (const std::string& piece : c.writes) {
                writeAll(fd, piece);
                std::this_thread::sleep_for(20ms);
            }
            // Held open until the launcher hangs up (or a while passes).
            pollfd ready{fd, POLLIN, 0};
            // Wakes when the client closes its side. Ten seconds is longer than the client's 3 s
            // limit, so the server is not the one to end the exchange.
            poll(&ready, 1, 10000);
        });
        // A launcher that waited for the end of the body would run into the limit with nothing.
        EXPECT_EQ(fromPendoAt(agent.url() + "/status", 3s), "http://127.0.0.1:9000") << c.name;
    }
}

TEST(WaitReady, AnyAnswerCountsAsUp) {
    scriptedServer server(
        [](int fd, const std::string&) { writeAll(fd, answer("503 Service Unavailable", "{}")); });
    testing::internal::CaptureStderr();
    waitReady(server.url(), 5s);
    // An empty log means waitReady did not give up; the single request below shows that the 503
    // was not retried.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(server.heads().size(), 1u);
    EXPECT_EQ(server.heads()[0].rfind("GET /healthz HTTP/1.1\r\n", 0), 0u);
}

TEST(WaitReady, RetriesAfterAPauseUntilTheBudgetIsSpentThenLogs) {
    const std::string base = "http://127.0.0.1:" + std::to_string(unusedPort());
    testing::internal::CaptureStderr();
    auto started = std::chrono::steady_clock::now();
    // Nothing should be listening on the port, so tries can fail early and the 250 ms pauses have
    // to fill the one-second budget.
    waitReady(base, 1s, {200ms, 250ms});
    auto took = std::chrono::steady_clock::now() - started;
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GE(took, 1s);
    // Searching for the message, not comparing the whole log, leaves room for text in front of it.
    EXPECT_NE(log.find(" tormo: " + base + " javob bermadi — baribir ochiladi\n"),
              std::string::npos)
        << log;
}

TEST(WaitReady, ATryStartedBeforeTheDeadlineMayRunItsFullLimit) {
    // The server takes the connection but never answers: each try runs into its own limit.
    scriptedServer silent([](int, const std::string&) { std::this_thread::sleep_for(1500ms); });
    testing::internal::CaptureStderr();
    auto started = std::chrono::steady_clock::now();
    // The 100 ms budget runs out during the first try, which still gets its full 400 ms. No second
    // try may start after that, hence the single connection.
    waitReady(silent.url(), 100ms, {400ms, 50ms});
    auto took = std::chrono::steady_clock::now() - started;
    // The log does not matter here, but the capture has to be ended.
    testing::internal::GetCapturedStderr();
    EXPECT_GE(took, 400ms);
    EXPECT_EQ(silent.connections(), 1);
}

} // namespace
