// The reverse proxy of the real tormo executable against scripted POS servers, checked on the
// wire at both ends.
#include "net_helpers.hpp"
#include "station.hpp"

#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The text is 50 bytes long, which the Content-Length check for an unreachable server relies on: a
// change here must change that number and the 54 beside it.
const std::string errorBody = R"({"message":"Kassa serveri (tormod) javob bermadi"})";

// Without a CRLF, find gives npos and the whole text comes back.
std::string requestLine(const std::string& head) {
    return head.substr(0, head.find("\r\n"));
}

// The value of a header in a head, "" when absent; `count` tells how often it appeared.
std::string headerValue(const std::string& head, const std::string& name, int* count = nullptr) {
    // When a header appears more than once the last value wins, so a test that cares about
    // duplicates has to ask for the count as well.
    std::string value;
    int seen = 0;
    size_t at = 0;
    // Every header line starts behind a CRLF, so the search begins at the first one and the
    // request or status line is passed over.
    while ((at = head.find("\r\n", at)) != std::string::npos) {
        at += 2;
        // The colon is part of the comparison, so a name does not match a longer one that begins
        // with it. Case is ignored, as header names require.
        if (strncasecmp(head.c_str() + at, (name + ":").c_str(), name.size() + 1) == 0) {
            // For an empty value the first character that is no space is the CR of the line end,
            // so the substring has length 0 and the value is "".
            size_t start = head.find_first_not_of(' ', at + name.size() + 1);
            value = head.substr(start, head.find("\r\n", start) - start);
            ++seen;
        }
    }
    if (count)
        *count = seen;
    return value;
}

std::string okAnswer(const std::string& body, const std::string& extra = "") {
    // The extra text must be whole header lines, each with its own CRLF, because the CRLF written
    // after it is the blank line that ends the head.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// Answers the launcher's readiness check; true when `head` was one.
bool answeredHealth(int fd, const std::string& head) {
    // The space after /healthz keeps a request such as /healthz?deep=1 from being taken for the
    // check. On false nothing has been written, so the caller's script still has the connection to
    // itself.
    if (head.rfind("GET /healthz HTTP/1.1", 0) != 0 ||
        headerValue(head, "Host").find("127.0.0.1:") != 0)
        return false;
    writeAll(fd, okAnswer("{}", "Connection: close\r\n"));
    return true;
}

// A POS server that answers every request with 200 and records the heads.
struct recordingServer {
    // The handler does no recording: scriptedServer keeps the heads, and the tests read them
    // through heads(). Connection: close makes each request arrive on a connection of its own.
    scriptedServer server{[](int fd, const std::string& head) {
        writeAll(fd, okAnswer("{\"ok\":true}", "Connection: close\r\n"));
        (void)head;
    }};
};

TEST(Proxy, ReaddressesPathAndQueryAndKeepsTheHost) {
    // The base URL's path goes before the page's path and its query before the page's query: base
    // ?k=v with target /api/floor?y=2 gives /api/floor?k=v&y=2. Escapes pass through as written,
    // so %2F does not turn into a slash.
    struct {
        std::string basePath; // appended to the server's address in the base URL
        std::string target;   // what the page asks for
        std::string upstreamTarget;
    } cases[] = {
        {"", "/api/tables/7?x=1", "/api/tables/7?x=1"},
        {"/pos", "/api/menu", "/pos/api/menu"},
        {"/pos/", "/api/menu", "/pos/api/menu"}, // the trailing slash is dropped at start-up
        {"?k=v", "/api/floor?y=2", "/api/floor?k=v&y=2"},
        {"/pos?k=v", "/api/floor", "/pos/api/floor?k=v"},
        {"", "/api/a%2Fb/c%20d", "/api/a%2Fb/c%20d"},
        {"/p%2Fq", "/api/x", "/p%2Fq/api/x"},
        {"", "/healthz?deep=1", "/healthz?deep=1"},
    };
    for (const auto& c : cases) {
        // The base URL is given to the launcher when it starts, so each case needs a new launcher
        // and a new POS server.
        recordingServer pos;
        station tormo(pos.server.url() + c.basePath);
        ASSERT_NE(tormo.port(), 0) << tormo.process().output();
        std::string answer = rawExchange(tormo.port(), tormo.request("GET", c.target));
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.target << answer;
        auto heads = pos.server.heads();
        ASSERT_FALSE(heads.empty());
        // The launcher's readiness check may have been recorded too, so the page's request is the
        // last head, not the first.
        const std::string& head = heads.back();
        EXPECT_EQ(requestLine(head), "GET " + c.upstreamTarget + " HTTP/1.1") << c.basePath;
        EXPECT_EQ(headerValue(head, "Host"), tormo.address());
    }
}

TEST(Proxy, HeadersOnTheWire) {
    recordingServer pos;
    station tormo(pos.server.url());
    ASSERT_NE(tormo.port(), 0);
    // One request carries a case for each header rule: two forwarded-for lines to merge, a private
    // header named by Connection, hop-by-hop headers to drop, a Te list to cut down, and
    // end-to-end headers to keep.
    std::string answer = rawExchange(
        tormo.port(),
        "GET /api/floor HTTP/1.1\r\nHost: localhost:" + std::to_string(tormo.port()) +
            "\r\nX-Forwarded-For: 10.1.1.1\r\nX-Forwarded-For: 10.2.2.2\r\n"
            "Connection: close, X-Private\r\nX-Private: secret\r\nKeep-Alive: timeout=5\r\n"
            "Proxy-Authorization: Basic eA==\r\nTe: trailers, deflate\r\n"
            "Authorization: Bearer t0k\r\nX-Kept: yes\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    const std::string head = pos.server.heads().back();
    EXPECT_EQ(headerValue(head, "Host"), "localhost:" + std::to_string(tormo.port()));
    int count = 0;
    EXPECT_EQ(headerValue(head, "X-Forwarded-For", &count), "10.1.1.1, 10.2.2.2, 127.0.0.1");
    EXPECT_EQ(count, 1);
    // Te is hop-by-hop, but trailers is passed on to the POS server; deflate is dropped from the
    // list.
    EXPECT_EQ(headerValue(head, "Te"), "trailers");
    EXPECT_EQ(headerValue(head, "Authorization"), "Bearer t0k");
    EXPECT_EQ(headerValue(head, "X-Kept"), "yes");
    // The page sent no User-Agent, so its presence here would mean that the proxy had added one.
    // The others were sent and must stop at the proxy. The count is checked because an empty value
    // would look like an absent header.
    for (const char* dropped : {"X-Private", "Keep-Alive", "Proxy-Authorization", "User-Agent"}) {
        headerValue(head, dropped, &count);
        EXPECT_EQ(count, 0) << dropped;
    }
    EXPECT_EQ(headerValue(head, "Connection"), "");

    // The Host is never hop-by-hop, even when the Connection header names it.
    rawExchange(tormo.port(), "GET /api/x HTTP/1.1\r\nHost: " + tormo.address() +
                                  "\r\nConnection: close, host\r\n\r\n");
    EXPECT_EQ(headerValue(pos.server.heads().back(), "Host"), tormo.address());

    // Without a forwarded-for of its own, the page's address alone.
    rawExchange(tormo.port(), tormo.request("GET", "/api/x"));
    EXPECT_EQ(headerValue(pos.server.heads().back(), "X-Forwarded-For"), "127.0.0.1");
}

TEST(Proxy, ErrorStatusesPassThroughAndFailuresAnswerTheFixedError) {
    scriptedServer pos([](int fd, const std::string& head) {
        // The readiness check gets its 200 here, so the 401 below is kept for the page's requests.
        if (answeredHealth(fd, head))
            return;
        writeAll(fd, "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                     "Content-Length: 22\r\nX-Reason: token\r\nConnection: close\r\n\r\n"
                     "{\"message\":\"expired\"}\n");
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    std::string denied = rawExchange(tormo.port(), tormo.request("GET", "/api/floor"));
    EXPECT_EQ(denied.rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u) << denied;
    EXPECT_NE(denied.find("\r\nX-Reason: token\r\n"), std::string::npos);
    // The body is 22 bytes with its final newline, and it must come through unchanged, newline
    // included.
    EXPECT_EQ(denied.substr(denied.size() - 22), "{\"message\":\"expired\"}\n");

    // This POS server would answer 401, so a 502 with the fixed body shows that the proxy itself
    // answers a CONNECT.
    std::string refused = rawExchange(tormo.port(), tormo.request("CONNECT", "/api/x"));
    EXPECT_EQ(refused.rfind("HTTP/1.1 502 Bad Gateway\r\n", 0), 0u) << refused;
    EXPECT_EQ(refused.substr(refused.size() - errorBody.size()), errorBody);
}

TEST(Proxy, AnUnreachableServerGivesTheFixedJsonError) {
    const int port = unusedPort();
    station tormo("http://127.0.0.1:" + std::to_string(port));
    // The launcher must come up and serve the page even though nothing listens at the POS server's
    // address.
    ASSERT_NE(tormo.port(), 0);
    for (const char* target : {"/api/floor", "/healthz"}) {
        std::string answer = rawExchange(tormo.port(), tormo.request("GET", target));
        EXPECT_EQ(answer.rfind("HTTP/1.1 502 Bad Gateway\r\n", 0), 0u) << answer;
        EXPECT_NE(answer.find("\r\nContent-Type: application/json; charset=utf-8\r\n"),
                  std::string::npos);
        EXPECT_NE(answer.find("\r\nContent-Length: 50\r\n"), std::string::npos);
        // 54 is the blank line's 4 bytes (the CRLF of the last header and one more) plus the 50 of
        // the body, so nothing may stand between head and body or follow the body.
        EXPECT_EQ(answer.substr(answer.size() - 54), "\r\n\r\n" + errorBody);
    }
}

// Lets the test hold the POS server between two writes.
struct gate {
    // Counts its openings instead of holding a flag, so the server can wait for the first, second
    // and third in turn, and an opening that comes before the wait is not lost.
    std::mutex mutex;
    std::condition_variable changed;
    int opened = 0;
    void open() {
        std::lock_guard lock(mutex);
        ++opened;
        changed.notify_all();
    }
    bool waitFor(int count) {
        std::unique_lock lock(mutex);
        // The wait ends after 10 seconds with false, so a test that has failed does not leave the
        // server's thread waiting for good.
        return changed.wait_for(lock, 10s, [&] { return opened >= count; });
    }
};

std::string chunk(const std::string& data) {
    char size[16];
    // A chunk's size is written in hexadecimal: abcd becomes 4, CRLF, abcd, CRLF. Empty data would
    // give a size of 0, which is the mark for the end of the body, so pass data that is not empty.
    std::snprintf(size, sizeof size, "%zx\r\n", data.size());
    return size + data + "\r\n";
}

TEST(Proxy, EventsArriveOneByOneWhateverTheUpstreamFraming) {
    for (std::string framing : {"chunked", "close-delimited"}) {
        // Declared before the POS server, so it is destroyed after the server whose handler waits
        // on it.
        gate next;
        scriptedServer pos([&](int fd, const std::string& head) {
            if (answeredHealth(fd, head))
                return;
            bool chunked = framing == "chunked";
            writeAll(fd,
                     std::string("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n") +
                         (chunked ? "Transfer-Encoding: chunked\r\n" : "Connection: close\r\n") +
                         "\r\n");
            for (int i = 1; i <= 3; ++i) {
                std::string event =
                    "data: {\"kind\":\"table\",\"id\":\"" + std::to_string(i) + "\"}\n\n";
                writeAll(fd, chunked ? chunk(event) : event);
                // After event i the server writes nothing until the page has opened the gate i
                // times. A proxy that held events back to fill a buffer would therefore leave the
                // page waiting, and the test would fail.
                if (!next.waitFor(i))
                    return;
            }
            // A chunked body needs its last chunk to be complete; the other framing ends when the
            // handler returns and its connection closes.
            if (chunked)
                writeAll(fd, "0\r\n\r\n");
        });
        station tormo(pos.url());
        ASSERT_NE(tormo.port(), 0);
        rawConnection page(tormo.port());
        page.send(tormo.request("GET", "/api/events?token=t"));
        ASSERT_TRUE(page.readUntil("\r\n\r\n")) << framing;
        EXPECT_EQ(page.received().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
        // The page gets chunks in both cases, also when the POS server marks the end by closing,
        // so the page can tell a finished stream from a cut one.
        EXPECT_NE(page.received().find("Transfer-Encoding: chunked\r\n"), std::string::npos);
        for (int i = 1; i <= 3; ++i) {
            // Each event must arrive while the server still waits for us to read it.
            EXPECT_TRUE(page.readUntil("\"id\":\"" + std::to_string(i) + "\"}\n\n"))
                << framing << " event " << i << ": " << page.received();
            // Opened even when the event did not arrive, since EXPECT_TRUE goes on after a failure
            // and the server would otherwise wait out its limit.
            next.open();
        }
        EXPECT_TRUE(page.readToClose());
        // Each event is one chunk of its own size, then the last chunk, whatever came in.
        std::string body;
        // Each event is 33 bytes long, so its chunk starts with 21 in hexadecimal. Events joined
        // or split on the way would give other sizes, and the comparison of the whole body would
        // fail.
        for (int i = 1; i <= 3; ++i)
            body += chunk("data: {\"kind\":\"table\",\"id\":\"" + std::to_string(i) + "\"}\n\n");
        body += "0\r\n\r\n";
        const std::string& received = page.received();
        EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), body) << framing;
    }
}

TEST(Proxy, AServerDyingMidStreamCutsThePageAndIsLogged) {
    scriptedServer pos([&](int fd, const std::string& head) {
        if (answeredHealth(fd, head))
            return;
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n" +
                         chunk("data: one\n\n"));
        // A reset can make the receiver lose bytes it has not read yet, so the first event gets
        // time to pass through before the connection is torn down.
        std::this_thread::sleep_for(200ms);
        // Linger switched on with a time of 0 makes the close send a reset.
        linger abort{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort); // reset, not a clean end
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    rawConnection page(tormo.port());
    page.send(tormo.request("GET", "/api/events"));
    EXPECT_TRUE(page.readUntil("data: one\n\n"));
    EXPECT_TRUE(page.readToClose());
    // The last chunk would tell the page that the stream had ended properly. It must be missing,
    // so that the page sees the break as an error.
    EXPECT_EQ(page.received().find("0\r\n\r\n"), std::string::npos) << page.received();
    // The launcher is another process and may write its log after the page's connection is cut, so
    // the line is waited for.
    EXPECT_TRUE(tormo.process().waitForOutput("reverse proxy: read error during body copy", 5s))
        << tormo.process().output();
    // This log line must not carry the launcher's own prefix.
    EXPECT_EQ(tormo.process().output().find("tormo: reverse proxy"), std::string::npos);
}

TEST(Proxy, UpgradeJoinsBothConnectionsByteForByte) {
    scriptedServer pos([&](int fd, const std::string& head) {
        if (answeredHealth(fd, head))
            return;
        // The page sends keep-alive, Upgrade, but the POS server must see Upgrade alone. Otherwise
        // it answers 200, and the test's check for the 101 fails.
        if (headerValue(head, "Connection") != "Upgrade" ||
            headerValue(head, "Upgrade") != "tormo-echo") {
            writeAll(fd, okAnswer("not an upgrade", "Connection: close\r\n"));
            return;
        }
        // The greeting travels in the same write as the 101: it must not be lost.
        writeAll(fd, "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
                     "Upgrade: tormo-echo\r\n\r\nhello|");
        std::string received;
        char buffer[256];
        ssize_t n;
        // Each piece is echoed as it comes. The loop ends when recv returns 0, which requires the
        // proxy to pass on the page's half-close while keeping the other direction open.
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, static_cast<size_t>(n));
            writeAll(fd, std::string(buffer, static_cast<size_t>(n)));
        }
        // The page closed its side; this side still talks.
        writeAll(fd, "|bye:" + received);
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    rawConnection page(tormo.port());
    // The first bytes of the tunnel follow the request head in the same write.
    page.send("GET /api/ws HTTP/1.1\r\nHost: " + tormo.address() +
              "\r\nConnection: keep-alive, Upgrade\r\nUpgrade: tormo-echo\r\n\r\nping");
    ASSERT_TRUE(page.readUntil("\r\n\r\n")) << page.received();
    EXPECT_EQ(page.received().rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u);
    EXPECT_NE(page.received().find("Upgrade: tormo-echo\r\n"), std::string::npos);
    // The greeting was written with the 101 before any echo, so it comes first; ping, sent along
    // with the request head, follows once it has been echoed.
    EXPECT_TRUE(page.readUntil("hello|ping"));
    page.send("pong");
    EXPECT_TRUE(page.readUntil("hello|pingpong"));
    // Ends the page's sending direction only; it goes on reading, and the bye text must still
    // reach it.
    page.shutdownWrite();
    EXPECT_TRUE(page.readToClose());
    // The text after bye lists what the POS server received, so ping and pong must each have
    // arrived once and in order.
    EXPECT_NE(page.received().find("hello|pingpong|bye:pingpong"), std::string::npos)
        << page.received();
}

TEST(Proxy, RequestBodiesStreamWithContinueAndChunksAndNoSizeLimit) {
    scriptedServer pos([&](int fd, const std::string& head) {
        if (answeredHealth(fd, head))
            return;
        std::string body;
        // The proxy may pass the body on in either framing, so the reader follows the head it was
        // given. A chunked body that breaks off before its last chunk is reported as cut and fails
        // the checks below.
        if (headerValue(head, "Transfer-Encoding") == "chunked") {
            auto [data, ended] = readChunkedBody(fd);
            body = ended ? data : "cut";
        } else {
            body = readExactly(fd, std::stoul(headerValue(head, "Content-Length")));
        }
        // The first line of the answer tells the page what arrived: request line, body size and
        // the first 8 bytes. The chunked upload gives POST /api/upload HTTP/1.1 8 abcdefgh.
        std::string summary = requestLine(head) + " " + std::to_string(body.size()) + " " +
                              body.substr(0, 8) + " expect=" + headerValue(head, "Expect");
        // A large answer, too: more than any default body limit.
        std::string big(9u << 20, 'z');
        writeAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                         chunk(summary + "\n") + chunk(big) + "0\r\n\r\n");
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    // 9 MiB each way. Under Wine every socket call goes through the Wine server, which on a busy
    // machine takes several times as long as here: the limit is for a relay that stalls, not a
    // measure of speed (bench/windows_bench.py measures that).
    const auto limit = runsUnderWine(tormoPath()) ? 120s : 20s;

    // Chunked upload, announced with Expect: the body follows only after "100 Continue".
    rawConnection chunked(tormo.port());
    chunked.send("POST /api/upload HTTP/1.1\r\nHost: " + tormo.address() +
                 "\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n"
                 "Connection: close\r\n\r\n");
    // The body is sent only after this line has come, so a proxy that waited for the body before
    // answering the Expect would stall here.
    ASSERT_TRUE(chunked.readUntil("HTTP/1.1 100 Continue\r\n\r\n")) << chunked.received();
    // Two chunks of 4 bytes make the 8 bytes of the summary; the last chunk ends the body.
    chunked.send(chunk("abcd") + chunk("efgh") + "0\r\n\r\n");
    EXPECT_TRUE(chunked.readToClose(limit));
    EXPECT_NE(chunked.received().find("POST /api/upload HTTP/1.1 8 abcdefgh expect="),
              std::string::npos);
    // The filler alone is 9 MiB, and head, summary and chunk sizes come on top, so a complete
    // answer is larger than that.
    EXPECT_GT(chunked.received().size(), 9u << 20);

    // A 9 MB upload with a declared length.
    std::string upload(9u << 20, 'u');
    rawConnection sized(tormo.port());
    sized.send("PUT /api/upload HTTP/1.1\r\nHost: " + tormo.address() + "\r\nContent-Length: " +
               std::to_string(upload.size()) + "\r\nConnection: close\r\n\r\n");
    sized.send(upload);
    EXPECT_TRUE(sized.readToClose(limit));
    // 9437184 is 9 times 1048576: the whole upload arrived. Just the first 300 characters are
    // printed on failure, because the answer holds 9 MiB of filler.
    EXPECT_NE(sized.received().find("PUT /api/upload HTTP/1.1 9437184 uuuuuuuu"), std::string::npos)
        << sized.received().substr(0, 300);
}

TEST(Proxy, ABodyOfDeclaredLengthZeroIsSentWithoutOne) {
    recordingServer pos;
    station tormo(pos.server.url());
    ASSERT_NE(tormo.port(), 0);
    rawExchange(tormo.port(), tormo.request("POST", "/api/session", "Content-Length: 0\r\n"));
    const std::string head = pos.server.heads().back();
    EXPECT_EQ(requestLine(head), "POST /api/session HTTP/1.1");
    // The declared 0 must be passed on as it is. Without a length, or with chunked framing
    // instead, the POS server would be told something else about the body than the page said.
    EXPECT_EQ(headerValue(head, "Content-Length"), "0");
    EXPECT_EQ(headerValue(head, "Transfer-Encoding"), "");
}

TEST(Proxy, HeadAnswersHaveNoBodyAndReusedConnectionsAreRetried) {
    // Connection one answers a HEAD (declaring a length but sending no body) and a GET, then
    // drops the next request unanswered, as a server does whose keep-alive time ran out.
    std::atomic<int> connection{0};
    scriptedServer pos([&](int fd, std::string head) {
        if (answeredHealth(fd, head))
            return;
        int number = ++connection;
        // Serves several requests on one connection; an empty head from readHead means that the
        // other end has closed it.
        for (int request = 1; !head.empty(); ++request, head = readHead(fd)) {
            if (number == 1 && request == 3)
                return; // closed without an answer
            if (head.rfind("HEAD ", 0) == 0)
                writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n");
            else
                writeAll(fd, okAnswer("{\"connection\":" + std::to_string(number) + "}"));
        }
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    rawConnection page(tormo.port());
    // Sends on the page's one connection and looks only at what comes after the current end of the
    // received text, so an earlier answer cannot satisfy the wait. A HEAD answer ends at its blank
    // line and a GET answer at the closing brace of its JSON.
    auto ask = [&](const std::string& method, const std::string& target) {
        size_t from = page.received().size();
        page.send(method + " " + target + " HTTP/1.1\r\nHost: " + tormo.address() + "\r\n\r\n");
        return page.readUntil(method == "HEAD" ? "\r\n\r\n" : "}", 5s, from)
                   ? page.received().substr(from)
                   : "timeout: " + page.received().substr(from);
    };
    std::string head = ask("HEAD", "/api/menu");
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    // The length describes what a GET would return and must reach the page, although no body
    // follows.
    EXPECT_NE(head.find("Content-Length: 1234\r\n"), std::string::npos) << head;
    // Connection 1 shows that the connection was reused after the HEAD. A proxy that waited for
    // the 1234 declared bytes would take this answer for part of that body.
    EXPECT_NE(ask("GET", "/api/a").find("{\"connection\":1}"), std::string::npos);
    // The pooled connection fails before any answer byte: a GET is repeated on a fresh one.
    EXPECT_NE(ask("GET", "/api/b").find("{\"connection\":2}"), std::string::npos);
}

TEST(Proxy, OnlyARequestSafeToRepeatOrCarryingAnIdempotencyKeyIsRetried) {
    // The pooled connection is dropped unanswered on its second request. A payment without a
    // key must not be sent twice (a 502 instead); with a key the POS server recognises a
    // repeat, so it is tried once more on a fresh connection.
    struct retryCase {
        const char* name;
        std::string keyHeader;
        bool retried;
    };
    const retryCase cases[] = {
        {"no key", "", false},
        {"Idempotency-Key", "Idempotency-Key: pay-7f3a\r\n", true},
        {"X-Idempotency-Key", "X-Idempotency-Key: pay-7f3a\r\n", true},
    };
    for (const retryCase& c : cases) {
        std::atomic<int> connection{0};
        scriptedServer pos([&](int fd, std::string head) {
            if (answeredHealth(fd, head))
                return;
            int number = ++connection;
            for (int request = 1; !head.empty(); ++request, head = readHead(fd)) {
                // Request 1 is the GET that leaves a connection in the pool, and request 2 is the
                // POST, which is dropped here unanswered.
                if (number == 1 && request == 2)
                    return;
                writeAll(fd, okAnswer("{\"connection\":" + std::to_string(number) + "}"));
            }
        });
        station tormo(pos.url());
        ASSERT_NE(tormo.port(), 0) << c.name;
        rawConnection page(tormo.port());
        // This GET has to finish first: it puts the connection into the pool on which the POST
        // will fail.
        page.send("GET /api/a HTTP/1.1\r\nHost: " + tormo.address() + "\r\n\r\n");
        ASSERT_TRUE(page.readUntil("}")) << c.name;
        size_t from = page.received().size();
        // Connection: close lets the page read to the end of its connection and so collect the
        // whole answer, whichever status it has.
        page.send("POST /api/pay HTTP/1.1\r\nHost: " + tormo.address() +
                  "\r\nContent-Length: 0\r\n" + c.keyHeader + "Connection: close\r\n\r\n");
        EXPECT_TRUE(page.readToClose()) << c.name;
        const std::string answer = page.received().substr(from);
        if (c.retried) {
            EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.name << ": " << answer;
            // The number in the body shows which connection answered: 2 is the fresh one opened
            // for the second try.
            EXPECT_NE(answer.find("{\"connection\":2}"), std::string::npos) << c.name;
            EXPECT_EQ(connection.load(), 2) << c.name;
        } else {
            EXPECT_EQ(answer.rfind("HTTP/1.1 502 Bad Gateway\r\n", 0), 0u)
                << c.name << ": " << answer;
            // One connection in all means that the payment was not sent again.
            EXPECT_EQ(connection.load(), 1) << c.name;
        }
    }
}

TEST(Proxy, APooledConnectionIsTriedAgainOnlyWhenLostBeforeAnyAnswerByte) {
    // The pooled connection fails on its second request in one of these ways. Only a loss before
    // any answer byte may mean that the POS server closed the idle connection just as the request
    // came, without taking it; once part of an answer came, the POS server has acted on the
    // request, and a second try could act on it twice.
    struct lossCase {
        const char* name;
        std::function<void(int fd)> fail;
        const char* answerStart; // what the page gets
        bool retried;
    };
    // The three failures differ in how far the answer got. With nothing received the request is
    // repeated. With part of a head the page has been sent nothing, so it can still get a 502.
    // With a full head the 200 is already on its way and cannot be taken back.
    const lossCase cases[] = {
        {"reset, no answer",
         [](int fd) {
             linger abort{1, 0};
             setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
         },
         "HTTP/1.1 200 OK\r\n", true},
        {"closed after part of a head",
         [](int fd) { writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Len"); },
         "HTTP/1.1 502 Bad Gateway\r\n", false},
        {"closed after part of a body",
         // The head has reached the page: the page's connection is cut.
         [](int fd) { writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{\"a\""); },
         "HTTP/1.1 200 OK\r\n", false},
    };
    for (const lossCase& c : cases) {
        std::atomic<int> connection{0};
        // Counts each request head that reaches the POS server, repeats included, apart from the
        // readiness check.
        std::atomic<int> requests{0};
        scriptedServer pos([&](int fd, std::string head) {
            if (answeredHealth(fd, head))
                return;
            int number = ++connection;
            for (int request = 1; !head.empty(); ++request, head = readHead(fd)) {
                ++requests;
                // Just the second request on the first connection fails; a repeat arrives on
                // connection 2 and is answered normally.
                if (number == 1 && request == 2) {
                    c.fail(fd);
                    return;
                }
                writeAll(fd, okAnswer("{\"connection\":" + std::to_string(number) + "}"));
            }
        });
        station tormo(pos.url());
        ASSERT_NE(tormo.port(), 0) << c.name;
        rawConnection page(tormo.port());
        page.send("GET /api/a HTTP/1.1\r\nHost: " + tormo.address() + "\r\n\r\n");
        ASSERT_TRUE(page.readUntil("}")) << c.name;
        size_t from = page.received().size();
        page.send("GET /api/b HTTP/1.1\r\nHost: " + tormo.address() +
                  "\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(page.readToClose()) << c.name;
        const std::string answer = page.received().substr(from);
        EXPECT_EQ(answer.rfind(c.answerStart, 0), 0u) << c.name << ": " << answer;
        // The answer from connection 2 must be there exactly when the case expects a second try,
        // so one line checks both directions.
        EXPECT_EQ(answer.find("{\"connection\":2}") != std::string::npos, c.retried)
            << c.name << ": " << answer;
        // With a retry the POS server sees /api/a, /api/b and /api/b again, which makes 3; without
        // one it sees 2.
        EXPECT_EQ(requests.load(), c.retried ? 3 : 2) << c.name;
    }
}

} // namespace

namespace {

// A small HTTPS POS server (Python's standard library) with a certificate made for the test.
class tlsServer {
  public:
    explicit tlsServer(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        childProcess certificate("/usr/bin/openssl",
                                 {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1", "-keyout",
                                  (folder_ / "key.pem").string(), "-out", certificatePath()});
        // The Python server loads both files as it starts, so they must be complete before it is
        // launched.
        certificate.waitForExit(30s);
        // Port 0 lets the system choose a free port, which the script then reports on stderr as
        // port=N; once the socket is bound. Content-Length is needed because HTTP/1.1 keeps the
        // connection open after the answer.
        const std::string script =
            "import http.server, ssl, sys\n"
            "class H(http.server.BaseHTTPRequestHandler):\n"
            "    protocol_version = 'HTTP/1.1'\n"
            "    def do_GET(self):\n"
            "        body = ('secure ' + self.path).encode()\n"
            "        self.send_response(200)\n"
            "        self.send_header('Content-Length', str(len(body)))\n"
            "        self.end_headers()\n"
            "        self.wfile.write(body)\n"
            "    def log_message(self, *args): pass\n"
            "server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
            "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "context.load_cert_chain(sys.argv[1], sys.argv[2])\n"
            "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
            "print('port=%d;' % server.server_address[1], file=sys.stderr, flush=True)\n"
            "server.serve_forever()\n";
        server_ = std::make_unique<childProcess>(
            "/usr/bin/python3", std::vector<std::string>{"-c", script, certificatePath(),
                                                         (folder_ / "key.pem").string()});
        // The semicolon comes after the last digit, so waiting for it rules out reading half a
        // number. If it does not come in time the port stays 0, which the test checks before going
        // on.
        if (server_->waitForOutput(";", 10s)) {
            const std::string& out = server_->output();
            // Skips the 5 characters of port= and reads up to the semicolon: port=40123; gives
            // 40123.
            port_ = std::stoi(out.substr(out.find("port=") + 5));
        }
    }
    ~tlsServer() {
        // The server's process object goes first and its folder after it, so the files are not
        // removed from under the server.
        server_.reset();
        std::filesystem::remove_all(folder_);
    }
    std::string certificatePath() const { return (folder_ / "cert.pem").string(); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

  private:
    std::filesystem::path folder_;
    std::unique_ptr<childProcess> server_;
    int port_ = 0;
};

TEST(Proxy, HttpsTargetsAreReachedAndTheirCertificateIsChecked) {
    // The process number in the folder's name keeps test runs at the same time from sharing a
    // folder and removing each other's certificate.
    tlsServer pos(std::filesystem::temp_directory_path() /
                  ("tormo-tls-" + std::to_string(::getpid())));
    ASSERT_NE(pos.port(), 0);
    {
        // SSL_CERT_FILE names the file from which OpenSSL takes its roots. With the server's own
        // certificate there, the check succeeds. The block ends this launcher before the next one
        // starts.
        station tormo(pos.url(), {"SSL_CERT_FILE=" + pos.certificatePath()});
        ASSERT_NE(tormo.port(), 0);
        std::string answer = rawExchange(tormo.port(), tormo.request("GET", "/api/menu?x=1"));
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
        const std::string expected = "secure /api/menu?x=1";
        // The script answers with the path it was asked for, so this also shows that path and
        // query came through the encrypted connection unchanged.
        EXPECT_EQ(answer.substr(answer.size() - expected.size()), expected);
    }
    {
        // A certificate nobody vouches for is a failure like any other.
        station tormo(pos.url(), {"SSL_CERT_FILE=/nonexistent"});
        // The launcher still starts: the certificate shows its effect when a request is passed on,
        // and the page then gets a 502.
        ASSERT_NE(tormo.port(), 0);
        std::string answer = rawExchange(tormo.port(), tormo.request("GET", "/api/menu"));
        EXPECT_EQ(answer.rfind("HTTP/1.1 502 Bad Gateway\r\n", 0), 0u) << answer;
    }
}

} // namespace
