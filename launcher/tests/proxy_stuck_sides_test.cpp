// The proxy when one side stops reading: a POS server that takes no more of an upload (or of an
// upgraded connection), and a page whose next request waits on its connection while the POS
// server holds the call. Neither may hold the other: the call ends when the page goes, and an
// answer the POS server gives early reaches the page. On real loopback sockets, with the UI
// server in this process so that its activity record can be watched.
#include "net_helpers.hpp"
#include "ui/server.hpp"

#include <cerrno>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Whether `condition` comes to hold within `limit`, asked every 25 ms: the machine may be busy,
// so the limits are far above what the station needs.
bool within(std::chrono::milliseconds limit, const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(25ms);
    }
    return condition();
}

// Reads and drops what arrives on `fd` until the other end hangs up (true), or nothing comes for
// a long while (false).
bool drainUntilHangUp(int fd) {
    char scratch[65536];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 20000) <= 0)
            return false;
        if (recv(fd, scratch, sizeof scratch, 0) <= 0)
            return true;
    }
}

// Lets the POS server's thread wait for the test to reach a point.
struct gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 60s, [&] { return open; });
    }
};

// The UI server in this process, stopped when the test's copy goes.
struct loopbackUi {
    explicit loopbackUi(const std::string& baseUrl) {
        auto started = startUIWith(baseUrl, activity);
        if (started) {
            port = started->port();
            server.emplace(std::move(*started));
        }
    }
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
    uiActivity activity; // outlives the server below
    std::optional<uiServer> server;
    int port = 0;
};

// Writes upload bytes to `fd` until nobody takes more for a second: the POS server has stopped
// reading, and every buffer on the way is full.
void sendUntilStuck(int fd) {
    const std::string piece(65536, 'u');
    for (;;) {
        ssize_t n = send(fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return;
        pollfd ready{fd, POLLOUT, 0};
        if (poll(&ready, 1, 1000) <= 0)
            return;
    }
}

// The page goes the way a killed one does when its bytes are still on the way: with a reset.
void abortConnection(int fd) {
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(fd);
}

const std::string hugeUploadHead = "POST /api/upload HTTP/1.1\r\nContent-Type: text/plain\r\n"
                                   "Content-Length: 1073741824\r\n";

// A POS server that stops reading after the head (of a request, or of an upgrade) and only reads
// again, to see whether the station has hung up, once the test lets it.
struct stalledPos {
    explicit stalledPos(std::string reply)
        : pos([this, reply = std::move(reply)](int fd, const std::string&) {
              if (!reply.empty())
                  writeAll(fd, reply);
              mayRead.wait();
              hungUp = drainUntilHangUp(fd);
          }) {}
    ~stalledPos() { mayRead.release(); }
    gate mayRead;
    std::atomic<bool> hungUp{false};
    scriptedServer pos;
};

TEST(ProxyStuckSides, APageThatGoesWhileThePosServerTakesNoMoreOfItsUploadEndsTheCall) {
    struct {
        const char* name;
        std::string reply; // what the POS server writes before it stops reading
        std::string request;
    } cases[] = {
        {"upload", "", hugeUploadHead},
        {"upgraded connection",
         "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n",
         "GET /api/live HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"},
    };
    for (const auto& c : cases) {
        stalledPos stalled(c.reply);
        loopbackUi ui(stalled.pos.url());
        ASSERT_NE(ui.port, 0);
        int page = connectTo(ui.port);
        ASSERT_GE(page, 0);
        writeAll(page, c.request + ui.host() + "\r\n");
        ASSERT_TRUE(within(20s, [&] { return stalled.pos.heads().size() == 1; })) << c.name;
        if (!c.reply.empty()) {
            char head[256];
            pollfd ready{page, POLLIN, 0};
            ASSERT_GT(poll(&ready, 1, 20000), 0) << c.name;
            ASSERT_GT(recv(page, head, sizeof head, 0), 0) << c.name; // the 101
        }
        sendUntilStuck(page);
        EXPECT_EQ(ui.activity.inflight.load(), 1) << c.name;
        abortConnection(page);
        // The POS server still reads nothing: only the station can end the call.
        EXPECT_TRUE(within(20s, [&] { return ui.activity.inflight.load() == 0; })) << c.name;
        stalled.mayRead.release();
        EXPECT_TRUE(within(30s, [&] { return stalled.hungUp.load(); })) << c.name;
        ui.server->stop();
    }
}

TEST(ProxyStuckSides, AnEarlyAnswerToAnUploadTheStationKeepsSendingReachesThePage) {
    // The POS server refuses the upload after its head and keeps the connection open, reading
    // nothing more.
    const std::string refusal =
        "HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\n"
        "Content-Length: 19\r\n\r\n{\"message\":\"large\"}";
    stalledPos stalled(refusal);
    loopbackUi ui(stalled.pos.url());
    ASSERT_NE(ui.port, 0);
    rawConnection page(ui.port);
    timeval limit{20, 0}; // a station that stops reading must not stall the test
    setsockopt(page.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    page.send(hugeUploadHead + ui.host() + "\r\n");
    std::thread writer([&] { sendUntilStuck(page.fd()); });
    const bool answered = page.readUntil("{\"message\":\"large\"}", 30s);
    writer.join();
    EXPECT_TRUE(answered) << page.received().substr(0, 200);
    EXPECT_EQ(page.received().rfind("HTTP/1.1 413 Payload Too Large\r\n", 0), 0u)
        << page.received().substr(0, 200);
    // The rest of the body will not be read: the page is told that its connection ends.
    EXPECT_NE(page.received().find("Connection: close\r\n"), std::string::npos)
        << page.received().substr(0, 200);
    EXPECT_TRUE(page.readToClose(30s));
    // The connection to the POS server, with part of a body on it, serves nothing more.
    EXPECT_TRUE(within(20s, [&] { return ui.activity.inflight.load() == 0; }));
    stalled.mayRead.release();
    EXPECT_TRUE(within(30s, [&] { return stalled.hungUp.load(); }));
    ui.server->stop();
}

TEST(ProxyStuckSides, APageThatSendsItsNextRequestAndThenGoesEndsTheHeldCall) {
    // A POS server that takes the call and never answers; any other call is answered at once.
    std::atomic<bool> hungUp{false};
    scriptedServer pos([&](int fd, const std::string& head) {
        if (head.rfind("GET /api/slow ", 0) == 0)
            hungUp = drainUntilHangUp(fd);
        else
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    });
    loopbackUi ui(pos.url());
    ASSERT_NE(ui.port, 0);
    const std::string call = "GET /api/slow HTTP/1.1\r\n" + ui.host() + "\r\n";
    int page = connectTo(ui.port);
    ASSERT_GE(page, 0);
    writeAll(page, call);
    ASSERT_TRUE(within(20s, [&] { return pos.heads().size() == 1; }));
    // The next request waits on the connection, unread, while the first call is held...
    writeAll(page, "GET /api/next HTTP/1.1\r\n" + ui.host() + "\r\n");
    // ...then the page goes, with an orderly end behind that request.
    close(page);
    EXPECT_TRUE(within(20s, [&] { return hungUp.load(); }));
    EXPECT_TRUE(within(20s, [&] { return ui.activity.inflight.load() == 0; }));
    // Only one call reached the POS server: the waiting request had nobody left to answer.
    EXPECT_EQ(pos.heads().size(), 1u);
    ui.server->stop();
}

TEST(ProxyStuckSides, APipelinedRequestStillGetsItsAnswerAfterTheHeldOne) {
    // The watch that looks past a waiting request must leave that request whole for its turn.
    gate answerNow;
    scriptedServer pos([&](int fd, std::string head) {
        for (; !head.empty(); head = readHead(fd)) {
            const bool slow = head.find("/api/slow") != std::string::npos;
            if (slow)
                answerNow.wait();
            std::string body = slow ? "{\"slow\":1}" : "{\"next\":2}";
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body);
        }
    });
    loopbackUi ui(pos.url());
    ASSERT_NE(ui.port, 0);
    rawConnection page(ui.port);
    page.send("GET /api/slow HTTP/1.1\r\n" + ui.host() + "\r\n");
    ASSERT_TRUE(within(20s, [&] { return pos.heads().size() == 1; }));
    page.send("GET /api/next HTTP/1.1\r\n" + ui.host() + "Connection: close\r\n\r\n");
    answerNow.release();
    EXPECT_TRUE(page.readToClose(30s));
    const std::string& got = page.received();
    const size_t slow = got.find("{\"slow\":1}");
    const size_t next = got.find("{\"next\":2}");
    EXPECT_NE(slow, std::string::npos) << got;
    EXPECT_NE(next, std::string::npos) << got;
    EXPECT_LT(slow, next) << got;
    EXPECT_TRUE(within(20s, [&] { return ui.activity.inflight.load() == 0; }));
    ui.server->stop();
}

} // namespace
