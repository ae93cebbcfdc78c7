// The small GET client behind the agent query and the health checks: an answer is any status
// with its whole body, and no answer says why.
#include "http_get.hpp"
#include "net_helpers.hpp"
#include "support/tls_front.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// An HTTP error status is still a successful result here: a 503 must come back with its body, and
// the error side is left for requests that got no complete answer.
TEST(HttpGet, AnyStatusIsAnAnswerWithItsWholeBody) {
    scriptedServer server([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 4\r\n\r\nbusy");
    });
    auto answer = httpGet(server.url() + "/healthz", 5s, bodyWanted::yes);
    // Stops the test on failure, because the checks below dereference the answer.
    ASSERT_TRUE(answer) << answer.error().text;
    EXPECT_EQ(answer->status, 503u);
    EXPECT_EQ(answer->body, "busy");
}

TEST(HttpGet, NoAnswerSaysWhy) {
    // Takes the connection, then says nothing; or sends a head and only part of its body.
    scriptedServer silent([](int, const std::string&) { std::this_thread::sleep_for(1s); });
    // Promises 10 bytes but sends 4, then keeps the connection open for 1 s. Without the sleep the
    // connection would close at once, and the case would no longer be about the time limit.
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
        // The 300 ms limit has to stay well below the 1 s both servers sleep, or they would close
        // before it runs out.
        auto answer = httpGet(c.url, 300ms, bodyWanted::yes);
        ASSERT_FALSE(answer) << c.url;
        // Only the start is compared, so whatever follows "dial: " may vary. A text shorter than
        // expected fails the comparison, since substr from 0 does not throw.
        EXPECT_EQ(answer.error().text.substr(0, c.error.size()), c.error) << c.url;
    }
}

TEST(HttpGetTls, AnswersOnlyUnderACertificateItTrusts) {
    scriptedServer plain([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nup");
    });
    // Both fronts are given the same plain server, so the cases differ only in certificate and
    // trust.
    tlsFront front(plain.port());
    tlsFront otherName(plain.port(), "DNS:pos.example");
    const std::string url = front.url() + "/healthz";
    struct {
        const char* name;
        const tlsFront& server;
        std::string trusted; // the file of certificates trusted
        std::string error;   // how the error starts; empty: an answer
    } cases[] = {
        {"its certificate, trusted", front, front.certificateFile(), ""},
        {"a certificate nobody vouches for", front, "/nonexistent",
         "Get \"" + url + "\": tls 127.0.0.1: "},
        {"a trusted certificate for another name", otherName, otherName.certificateFile(),
         "Get \"" + otherName.url() + "/healthz\": tls 127.0.0.1: "},
    };
    for (const auto& c : cases) {
        // Set before the request and scoped to one pass, so each case runs with its own trust
        // file.
        trustOnly trust(c.trusted);
        auto answer = httpGet(c.server.url() + "/healthz", 5s, bodyWanted::yes);
        if (c.error.empty()) {
            ASSERT_TRUE(answer) << c.name << ": " << answer.error().text;
            EXPECT_EQ(answer->status, 200u) << c.name;
            EXPECT_EQ(answer->body, "up") << c.name;
        } else {
            ASSERT_FALSE(answer) << c.name;
            EXPECT_EQ(answer.error().text.substr(0, c.error.size()), c.error) << c.name;
        }
    }
}

} // namespace
