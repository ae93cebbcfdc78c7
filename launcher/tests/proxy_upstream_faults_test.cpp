// The reverse proxy against a POS server that misbehaves: oversized headers, bytes after an
// answer, an answer before the upload has ended, no answer at all. The UI server runs in this
// process so that its activity record can be watched.
#include "net_helpers.hpp"
#include "ui/server.hpp"

#include <condition_variable>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;

const std::string errorBody = R"({"message":"Kassa serveri (tormod) javob bermadi"})";

std::string okAnswer(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string pathOf(const std::string& head) {
    size_t start = head.find(' ') + 1;
    return head.substr(start, head.find(' ', start) - start);
}

// Waits until the proxy hangs up on `fd` (true), or gives up after a while (false) so that a
// proxy that never hangs up fails the test instead of stalling it.
bool waitForHangUp(int fd) {
    char scratch[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0)
            return false;
        if (recv(fd, scratch, sizeof scratch, 0) <= 0)
            return true;
    }
}

// The UI server in this process, stopped when the test's copy goes.
struct loopbackUi {
    explicit loopbackUi(const std::string& baseUrl) {
        auto started = startUIWith(baseUrl, activity);
        if (started) {
            port = started->port();
            server.emplace(std::move(*started));
        }
    }
    std::string get(const std::string& target, const std::string& headers = "") const {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
               headers + "\r\n";
    }
    std::string getAndClose(const std::string& target) const {
        return get(target, "Connection: close\r\n");
    }
    uiActivity activity; // outlives the server below
    std::optional<uiServer> server;
    int port = 0;
};

TEST(ProxyUpstreamFaults, OversizedHeadersFromThePosServerAreA502NotAnEndOfTheProcess) {
    scriptedServer pos([](int fd, const std::string& head) {
        if (pathOf(head) == "/api/big-header")
            writeAll(fd, "HTTP/1.1 200 OK\r\nX-Big: " + std::string(65534, 'b') +
                             "\r\nContent-Length: 2\r\n\r\n{}");
        else if (pathOf(head) == "/api/big-trailer")
            writeAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n"
                         "X-Trailer: " +
                             std::string(70000, 't') + "\r\n\r\n");
        else
            writeAll(fd, okAnswer("{\"fine\":true}"));
    });
    loopbackUi ui(pos.url());
    ASSERT_NE(ui.port, 0);
    std::string header = rawExchange(ui.port, ui.getAndClose("/api/big-header"));
    EXPECT_EQ(header.rfind("HTTP/1.1 502 Bad Gateway\r\n", 0), 0u) << header.substr(0, 100);
    EXPECT_EQ(header.substr(header.size() - errorBody.size()), errorBody);

    // The head has gone to the page by the time the trailer arrives: the page is cut off.
    std::string trailer = rawExchange(ui.port, ui.getAndClose("/api/big-trailer"));
    EXPECT_EQ(trailer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << trailer.substr(0, 100);
    EXPECT_EQ(trailer.find("0\r\n\r\n"), std::string::npos);

    std::string fine = rawExchange(ui.port, ui.getAndClose("/api/fine"));
    EXPECT_NE(fine.find("{\"fine\":true}"), std::string::npos) << fine;
    EXPECT_TRUE(eventually([&] { return ui.activity.inflight.load() == 0; }));
}

// Lets the test wait for the POS server to reach a point.
struct signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool raised = false;
    void raise() {
        std::lock_guard lock(mutex);
        raised = true;
        changed.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return raised; });
    }
};

TEST(ProxyUpstreamFaults, BytesAfterAnAnswerNeverBecomeTheNextCallsAnswer) {
    for (bool sameWrite : {true, false}) {
        signal ghostSent;
        std::atomic<int> answers{0};
        // Each call is answered with its own path, and the very first answer is followed by a
        // complete answer that nobody asked for.
        scriptedServer pos([&](int fd, std::string head) {
            for (; !head.empty(); head = readHead(fd)) {
                const bool first = ++answers == 1;
                std::string answer = okAnswer("{\"path\":\"" + pathOf(head) + "\"}");
                if (pathOf(head) == "/api/third") {
                    writeAll(fd, answer);
                    return; // the last call: hanging up lets this server end with the test
                }
                std::string ghost = okAnswer("{\"path\":\"ghost\"}");
                if (!first) {
                    writeAll(fd, answer);
                } else if (sameWrite) {
                    writeAll(fd, answer + ghost);
                } else {
                    writeAll(fd, answer);
                    std::this_thread::sleep_for(50ms); // apart from the answer, as a later write
                    writeAll(fd, ghost);
                }
                if (first)
                    ghostSent.raise();
            }
        });
        loopbackUi ui(pos.url());
        ASSERT_NE(ui.port, 0);
        rawConnection page(ui.port);
        for (const char* path : {"/api/first", "/api/second", "/api/third"}) {
            size_t from = page.received().size();
            page.send(ui.get(path));
            ASSERT_TRUE(page.readUntil("}", 5s, from)) << path;
            EXPECT_NE(page.received().find(std::string("{\"path\":\"") + path + "\"}", from),
                      std::string::npos)
                << (sameWrite ? "same write: " : "later write: ") << page.received().substr(from);
            if (path == std::string("/api/first")) {
                ASSERT_TRUE(ghostSent.wait());
            }
        }
    }
}

TEST(ProxyUpstreamFaults, ACallThePageAbandonsIsCancelledAtThePosServer) {
    struct {
        const char* name;
        std::string request; // {host} stands for the Host header line
    } cases[] = {
        {"GET", "GET /api/slow HTTP/1.1\r\n{host}\r\n"},
        {"POST with a body", "POST /api/slow HTTP/1.1\r\n{host}Content-Length: 2\r\n\r\n{}"},
    };
    for (const auto& c : cases) {
        std::atomic<bool> hungUp{false};
        // A POS server that takes the request and never answers.
        scriptedServer pos([&](int fd, const std::string&) { hungUp = waitForHangUp(fd); });
        loopbackUi ui(pos.url());
        ASSERT_NE(ui.port, 0);
        std::string request = c.request;
        request.replace(request.find("{host}"), 6,
                        "Host: 127.0.0.1:" + std::to_string(ui.port) + "\r\n");
        {
            rawConnection page(ui.port);
            page.send(request);
            ASSERT_TRUE(eventually([&] { return pos.heads().size() == 1; })) << c.name;
            EXPECT_EQ(ui.activity.inflight.load(), 1);
        } // the page gives up waiting
        EXPECT_TRUE(eventually([&] { return hungUp.load(); })) << c.name;
        EXPECT_TRUE(eventually([&] { return ui.activity.inflight.load() == 0; })) << c.name;
    }
}

TEST(ProxyUpstreamFaults, AnEarlyErrorAnswerToALargeUploadReachesThePage) {
    // The POS server refuses the upload as soon as it has read the head, and closes with the
    // body unread.
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\n"
                     "Content-Length: 21\r\nConnection: close\r\n\r\n{\"message\":\"expired\"}");
    });
    loopbackUi ui(pos.url());
    ASSERT_NE(ui.port, 0);
    const std::string upload(10u << 20, 'u');
    rawConnection page(ui.port);
    timeval limit{10, 0}; // a proxy that stops reading must not stall the test
    setsockopt(page.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    page.send("POST /api/upload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(ui.port) +
              "\r\nContent-Length: " + std::to_string(upload.size()) + "\r\n\r\n");
    std::thread writer([&] { writeAll(page.fd(), upload); });
    page.readToClose(15s);
    writer.join();
    EXPECT_EQ(page.received().rfind("HTTP/1.1 401 Unauthorized\r\n", 0), 0u)
        << page.received().substr(0, 200);
    EXPECT_NE(page.received().find("{\"message\":\"expired\"}"), std::string::npos);
    EXPECT_TRUE(eventually([&] { return ui.activity.inflight.load() == 0; }));
}

} // namespace
