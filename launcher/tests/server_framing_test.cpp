// The loopback UI server against requests that no browser sends but any local process can:
// each gets an answer (or a closed connection), the executable stays up, and nothing reaches
// the POS server that the page did not plainly ask for.
#include "net_helpers.hpp"
#include "station.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A POS server that answers every request with a small JSON and records the heads.
struct recordingServer {
    // The request is ignored: whatever comes gets the same two-byte body, so a test sees a wrongly
    // relayed request only through the recorded heads.
    scriptedServer server{[](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    }};
    // Searches the whole head, not just its first line, so text in a header value matches too.
    // False when nothing was recorded, which is what the refusal tests expect.
    bool saw(const std::string& text) const {
        for (const std::string& head : server.heads())
            if (head.find(text) != std::string::npos)
                return true;
        return false;
    }
};

// Without a line end `find` gives npos and the whole text comes back, so an empty or broken answer
// shows up in the failed comparison as it was received.
std::string statusLine(const std::string& answer) {
    return answer.substr(0, answer.find("\r\n"));
}

// The station is still there and still serves.
void expectStillServing(station& tormo) {
    // A fresh connection shows that the station still accepts and answers; the wait of 0 ms then
    // only looks whether the process has ended. Both are EXPECTs, so a loop goes on to its next
    // row.
    std::string alive = rawExchange(tormo.port(), tormo.request("GET", "/_alive"));
    EXPECT_EQ(statusLine(alive), "HTTP/1.1 204 No Content") << tormo.process().output();
    EXPECT_FALSE(tormo.process().waitForExit(0ms).has_value()) << tormo.process().output();
}

// The limit is tested from both sides: a value of 65533 bytes is relayed and answered with 200,
// one more byte gives 431. The name has a limit as well. The two X-Forwarded-For lines of 40000
// bytes pass one by one, but folded they make over 80000.
TEST(ServerFraming, OversizedHeaderFieldsGetAnAnswerNotAnEndOfTheProcess) {
    recordingServer pos;
    // Made after `pos`, whose URL it needs, and so destroyed before it: the process is gone before
    // the server it relays to.
    station tormo(pos.server.url());
    // Port 0 means the station never reported its loopback URL; the rest of the test would have
    // nothing to connect to.
    ASSERT_NE(tormo.port(), 0);
    struct {
        std::string field; // one header line, without its line end
        std::string status;
    } cases[] = {
        {"X-Big: " + std::string(65533, 'a'), "HTTP/1.1 200 OK"}, // the largest value that fits
        {"X-Big: " + std::string(65534, 'a'), "HTTP/1.1 431 Request Header Fields Too Large"},
        {"X-Big: " + std::string(200000, 'a'), "HTTP/1.1 431 Request Header Fields Too Large"},
        {std::string(65534, 'N') + ": 1", "HTTP/1.1 431 Request Header Fields Too Large"},
        {"Cookie: " + std::string(2 << 20, 'c'), "HTTP/1.1 431 Request Header Fields Too Large"},
        // Each fits, but the proxy folds them into one.
        {"X-Forwarded-For: " + std::string(40000, '1') +
             "\r\nX-Forwarded-For: " + std::string(40000, '2'),
         "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    for (const auto& c : cases) {
        // Before the Host check: the field comes first.
        std::string request = "GET /api/x HTTP/1.1\r\n" + c.field + "\r\nHost: " + tormo.address() +
                              "\r\nConnection: close\r\n\r\n";
        // Even a refusal has to arrive as a readable status line: a connection closed without an
        // answer leaves an empty string and fails the row.
        std::string answer = rawExchange(tormo.port(), request);
        EXPECT_EQ(statusLine(answer), c.status) << c.field.size();
        expectStillServing(tormo);
    }
}

// The head is small and the body valid; only the trailer, read after the last chunk, is too long
// with its 70000 bytes. The three targets take the upload through different handling: relayed,
// answered by the station itself, and a file's path.
TEST(ServerFraming, AnOversizedTrailerOfAnUploadDoesNotEndTheProcess) {
    recordingServer pos;
    station tormo(pos.server.url());
    ASSERT_NE(tormo.port(), 0);
    for (const char* target : {"/api/upload", "/_alive", "/index.html"}) {
        rawConnection page(tormo.port());
        page.send(std::string("POST ") + target + " HTTP/1.1\r\nHost: " + tormo.address() +
                  "\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nabcd\r\n0\r\nX-Trailer: " +
                  std::string(70000, 't') + "\r\n\r\n");
        // The result is left unchecked: by then an answer may or may not have been sent, and
        // either will do. Only the process must survive.
        page.readToClose();
        expectStillServing(tormo);
    }
}

// Two Host lines give 400 even when they agree, and in either order when they differ, so neither
// the first nor the last one wins. No Host at all gives 403.
TEST(ServerFraming, HostMustBeThereOnceAndIsNeverDroppedOnTheWayOut) {
    recordingServer pos;
    station tormo(pos.server.url());
    ASSERT_NE(tormo.port(), 0);
    const std::string own = "Host: " + tormo.address() + "\r\n";
    struct {
        std::string hosts;
        std::string status;
    } cases[] = {
        {own + own, "HTTP/1.1 400 Bad Request"},
        {own + "Host: evil.example\r\n", "HTTP/1.1 400 Bad Request"},
        {"Host: evil.example\r\n" + own, "HTTP/1.1 400 Bad Request"},
        {"", "HTTP/1.1 403 Forbidden"},
    };
    for (const auto& c : cases) {
        std::string answer = rawExchange(tormo.port(), "GET /api/twice HTTP/1.1\r\n" + c.hosts +
                                                           "Connection: close\r\n\r\n");
        EXPECT_EQ(statusLine(answer), c.status) << c.hosts;
    }
    // Asked once after the loop, this covers all the rows: none of the refused requests was
    // relayed.
    EXPECT_FALSE(pos.saw("/api/twice"));
}

// Expected is 400 where "chunked" is missing, repeated or not last, or where a Content-Length
// comes along, and 501 where "chunked" properly ends the list but another coding stands before it.
// "xchunked" guards against a match on the end of the word.
TEST(ServerFraming, TransferCodingsOtherThanChunkedAreRefusedAndTheBodyIsNeverARequest) {
    recordingServer pos;
    station tormo(pos.server.url());
    ASSERT_NE(tormo.port(), 0);
    // What follows the head is a complete request of its own, were the body taken as empty.
    const std::string smuggled =
        "GET /api/smuggled HTTP/1.1\r\nHost: " + tormo.address() + "\r\nContent-Length: 0\r\n\r\n";
    struct {
        std::string codings; // the Transfer-Encoding header lines
        std::string status;
    } cases[] = {
        {"Transfer-Encoding: gzip\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: chunked, identity\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: xchunked\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: identity\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: chunked, chunked\r\n", "HTTP/1.1 400 Bad Request"},
        {"Transfer-Encoding: gzip, chunked\r\n", "HTTP/1.1 501 Not Implemented"},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
         "HTTP/1.1 501 Not Implemented"},
        {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "HTTP/1.1 400 Bad Request"},
        {"Content-Length: 5\r\nTransfer-Encoding: gzip\r\n", "HTTP/1.1 400 Bad Request"},
    };
    for (const auto& c : cases) {
        rawConnection page(tormo.port());
        // The codings bring their own line ends, so the lone "\r\n" closes the head and `smuggled`
        // lies where the body would be.
        page.send("POST /api/upload HTTP/1.1\r\nHost: " + tormo.address() + "\r\n" + c.codings +
                  "\r\n" + smuggled);
        // The request never asks for a close, so the end must come from the station: with the
        // body's length unknown, nothing after the head can be read as a next request.
        EXPECT_TRUE(page.readToClose()) << c.codings; // and the connection ends
        EXPECT_EQ(statusLine(page.received()), c.status) << c.codings;
        // Searching from position 1 skips the first status line; any further match would be an
        // answer to `smuggled`.
        EXPECT_EQ(page.received().find("HTTP/1.1", 1), std::string::npos) << page.received();
    }
    EXPECT_FALSE(pos.saw("/api/smuggled"));
    EXPECT_FALSE(pos.saw("/api/upload"));
}

// Empty list elements count for nothing, so each of the three spellings means plain "chunked" and
// the upload must go through, unlike the lists refused above.
TEST(ServerFraming, TransferCodingsSplitOverLinesFrameTheBodyAsTheParserReadsThem) {
    // The POS server answers with the body it read, chunk by chunk.
    scriptedServer pos([](int fd, const std::string& head) {
        // Looks for the exact line the station is to send on, with the empty elements gone. A head
        // without it is answered with "not chunked", whose last four letters fail the "abcd" check
        // below.
        const bool chunked = head.find("\r\nTransfer-Encoding: chunked\r\n") != std::string::npos;
        auto [body, ended] = chunked ? readChunkedBody(fd) : std::pair{std::string{}, false};
        const std::string read = ended ? body : "not chunked";
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(read.size()) +
                         "\r\nConnection: close\r\n\r\n" + read);
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    for (const char* codings : {"Transfer-Encoding: \r\nTransfer-Encoding: chunked\r\n",
                                "Transfer-Encoding: ,\r\nTransfer-Encoding: chunked\r\n",
                                "Transfer-Encoding: \r\nTransfer-Encoding: , chunked\r\n"}) {
        std::string answer = rawExchange(
            tormo.port(), "POST /api/upload HTTP/1.1\r\nHost: " + tormo.address() + "\r\n" +
                              codings + "Connection: close\r\n\r\n4\r\nabcd\r\n0\r\n\r\n");
        EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK") << codings << answer;
        EXPECT_EQ(answer.substr(answer.size() - 4), "abcd") << codings << answer;
    }
}

// A close wins wherever it stands: before or after keep-alive, on a line of its own or within a
// list, in HTTP/1.1 and 1.0. The two rows that stay open show that keep-alive alone is still
// honoured; HTTP/1.0 needs it, as it closes by default.
TEST(ServerFraming, CloseInAnyConnectionLineEndsThePagesConnection) {
    recordingServer pos;
    station tormo(pos.server.url());
    ASSERT_NE(tormo.port(), 0);
    struct row {
        const char* version;
        std::string connectionLines;
        bool closes;
    };
    row rows[] = {
        {"1.1", "Connection: keep-alive\r\nConnection: close\r\n", true},
        {"1.1", "Connection: x-trace\r\nConnection: close\r\n", true},
        {"1.1", "Connection: close\r\nConnection: keep-alive\r\n", true},
        {"1.1", "Connection: keep-alive, close\r\n", true},
        {"1.0", "Connection: keep-alive\r\nConnection: close\r\n", true},
        {"1.0", "Connection: keep-alive, close\r\n", true},
        {"1.1", "Connection: keep-alive\r\n", false},
        {"1.0", "Connection: keep-alive\r\n", false},
    };
    // A second request follows at once: it is answered only on a connection that stays open.
    const std::string next = tormo.request("GET", "/_alive");
    // `next` carries "Connection: close" itself, so the connection ends in the keep-alive rows too
    // and readToClose has an end to wait for.
    for (const row& r : rows) {
        // The station answers the first target itself and relays the second, so both ways of
        // answering have to respect the header.
        for (const char* target : {"/_alive", "/api/floor"}) {
            rawConnection page(tormo.port());
            page.send(std::string("GET ") + target + " HTTP/" + r.version +
                      "\r\nHost: " + tormo.address() + "\r\n" + r.connectionLines + "\r\n" + next);
            EXPECT_TRUE(page.readToClose()) << target << " " << r.connectionLines;
            // The first answer to /_alive is a 204 as well; starting at position 1 passes over it
            // and finds only the second.
            const bool secondAnswered =
                page.received().find("HTTP/1.1 204", 1) != std::string::npos;
            EXPECT_EQ(secondAnswered, !r.closes)
                << target << " HTTP/" << r.version << " " << r.connectionLines << page.received();
        }
    }
}

// The POS server sends "Content-Length: 0" with its 204, so for /api/session the station has to
// take the field out, while for /_alive it must not add one.
TEST(ServerFraming, NoContentAnswersCarryNoLength) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    for (const char* target : {"/_alive", "/api/session"}) {
        for (const char* method : {"GET", "HEAD", "DELETE"}) {
            std::string answer = rawExchange(tormo.port(), tormo.request(method, target));
            EXPECT_EQ(statusLine(answer), "HTTP/1.1 204 No Content") << target << answer;
            EXPECT_EQ(answer.find("Content-Length"), std::string::npos) << target << answer;
            // The answer ends with the blank line that closes the head, so not a byte of body
            // follows, whatever the method.
            EXPECT_EQ(answer.substr(answer.size() - 4), "\r\n\r\n") << target; // and no body
        }
    }
}

} // namespace
