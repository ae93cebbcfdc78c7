// The small GET client behind the agent query and the health checks: an answer is any status
// with its whole body, and no answer says why.
#include "http_get.hpp"
#include "net_helpers.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(HttpGet, AnyStatusIsAnAnswerWithItsWholeBody) {
    scriptedServer server([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy");
    });
    auto answer = httpGet(server.url() + "/healthz", 5s, bodyWanted::yes);
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->status, 503u);
    EXPECT_EQ(answer->body, "busy");
}

TEST(HttpGet, NoAnswerSaysWhy) {
    // Takes the connection, then says nothing; or sends a head and only part of its body.
    scriptedServer silent([](int, const std::string&) { std::this_thread::sleep_for(1s); });
    scriptedServer cutShort([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
        std::this_thread::sleep_for(1s);
    });
    const std::string closed = "http://127.0.0.1:" + std::to_string(unusedPort()) + "/";
    struct {
        std::string url;
        std::string error;
    } cases[] = {
        {"ftp://127.0.0.1/x", "Get \"ftp://127.0.0.1/x\": unsupported protocol scheme \"ftp\""},
        {"http:///x", "Get \"http:///x\": no host in request URL"},
        {"http://[::1", "parse \"http://[::1\": mismatch"},
        {closed, "Get \"" + closed + "\": dial: "},
        {silent.url(), "Get \"" + silent.url() + "\": time limit exceeded"},
        {cutShort.url(), "Get \"" + cutShort.url() + "\": time limit exceeded"},
    };
    for (const auto& c : cases) {
        auto answer = httpGet(c.url, 300ms, bodyWanted::yes);
        ASSERT_FALSE(answer) << c.url;
        EXPECT_EQ(answer.error().text.substr(0, c.error.size()), c.error) << c.url;
    }
}

} // namespace
