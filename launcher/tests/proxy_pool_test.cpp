// The idle connections the proxy keeps to the POS server, on real loopback sockets: one the POS
// server closes, or writes to unasked, is closed by the station at once (a socket the peer has
// closed and we have not is held in CLOSE-WAIT until we do), one whose answer said "close" is
// never kept, and any is closed after the idle limit.
#include "net_helpers.hpp"
#include "ui/proxy/proxy_limits.hpp"
#include "ui/server.hpp"

#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;

// The UI server in this process, its proxy built with `limits`, stopped when the test's copy
// goes. The limits of the proxies built later are the station's own again.
struct loopbackUi {
    explicit loopbackUi(const std::string& baseUrl, const proxyLimits& limits = proxyLimits{}) {
        setProxyLimits(limits);
        auto started = startUIWith(baseUrl, activity);
        setProxyLimits(proxyLimits{});
        if (started) {
            port = started->port();
            server.emplace(std::move(*started));
        }
    }
    std::string get(const std::string& target, const std::string& connection = "close") const {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nConnection: " + connection + "\r\n\r\n";
    }
    uiActivity activity; // outlives the server below
    std::optional<uiServer> server;
    int port = 0;
};

const std::string keptAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";

// Waits until the station hangs up on `fd` (true), or gives up after `limit` (false); what
// arrives meanwhile is dropped.
bool stationHangsUp(int fd, std::chrono::milliseconds limit) {
    char scratch[4096];
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        if (recv(fd, scratch, sizeof scratch, 0) <= 0)
            return true;
    }
}

TEST(ProxyPool, AnIdleConnectionThePosServerEndsOrWritesToIsClosedAtOnce) {
    struct row {
        const char* name;
        std::function<void(int fd)> afterAnswer; // what the POS server does to the idle connection
    };
    row rows[] = {
        {"ends its side", [](int fd) { shutdown(fd, SHUT_WR); }},
        {"sends an answer nobody asked for", [](int fd) { writeAll(fd, keptAnswer); }},
    };
    // A burst: calls at once, each on its own connection, all of them left idle in the pool.
    constexpr int burst = 8;
    for (const row& r : rows) {
        std::mutex mutex;
        std::condition_variable arrival;
        int arrived = 0;
        std::atomic<int> hungUpOn{0};
        scriptedServer pos([&](int fd, const std::string&) {
            { // no call is answered before all have their own connection
                std::unique_lock lock(mutex);
                ++arrived;
                arrival.notify_all();
                arrival.wait_for(lock, 30s, [&] { return arrived >= burst; });
            }
            writeAll(fd, keptAnswer);
            // Far less than the idle limit of 90 s after the answer, whether or not the
            // station has filed the connection in its pool yet.
            r.afterAnswer(fd);
            if (stationHangsUp(fd, 30s))
                ++hungUpOn;
        });
        loopbackUi ui(pos.url());
        ASSERT_NE(ui.port, 0);
        std::vector<std::thread> pages;
        pages.reserve(burst);
        for (int i = 0; i < burst; ++i)
            pages.emplace_back([&] {
                std::string got = rawExchange(ui.port, ui.get("/api/floor"), 30s);
                EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
            });
        for (auto& page : pages)
            page.join();
        EXPECT_EQ(pos.connections(), burst) << r.name;
        const auto limit = std::chrono::steady_clock::now() + 40s;
        while (hungUpOn.load() < burst && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(20ms);
        EXPECT_EQ(hungUpOn.load(), burst) << r.name;

        // The next call finds no dead connection to try: it goes on a fresh one at once.
        std::string next = rawExchange(ui.port, ui.get("/api/floor"), 30s);
        EXPECT_EQ(next.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.name << ": " << next;
        EXPECT_EQ(pos.connections(), burst + 1) << r.name;
    }
}

TEST(ProxyPool, AnAnswerWithCloseInAnyConnectionLineIsTheLastOnItsConnection) {
    struct row {
        const char* name;
        std::string statusLine;
        std::string connectionLines;
        bool reused; // the next call goes on the same connection
    };
    row rows[] = {
        {"keep-alive, then close", "HTTP/1.1 200 OK", "Connection: keep-alive\r\nConnection: close",
         false},
        {"HTTP/1.0: keep-alive, then close", "HTTP/1.0 200 OK",
         "Connection: keep-alive\r\nConnection: close", false},
        {"HTTP/1.0: close in a list", "HTTP/1.0 200 OK", "Connection: keep-alive, close", false},
        {"keep-alive", "HTTP/1.1 200 OK", "Connection: keep-alive", true},
        {"HTTP/1.0: keep-alive", "HTTP/1.0 200 OK", "Connection: keep-alive", true},
    };
    for (const row& r : rows) {
        // Every call on a connection is answered alike, and the connection is held open: the
        // station alone decides whether it carries the next call.
        scriptedServer pos([&](int fd, std::string head) {
            for (; !head.empty(); head = readHead(fd))
                writeAll(fd, r.statusLine + "\r\nContent-Length: 2\r\n" + r.connectionLines +
                                 "\r\n\r\n{}");
        });
        loopbackUi ui(pos.url());
        ASSERT_NE(ui.port, 0);
        // One page connection: its second call starts once the first has wholly ended.
        rawConnection page(ui.port);
        page.send(ui.get("/api/floor", "keep-alive"));
        ASSERT_TRUE(page.readUntil("{}")) << r.name << ": " << page.received();
        page.send(ui.get("/api/floor"));
        EXPECT_TRUE(page.readToClose()) << r.name;
        EXPECT_NE(page.received().find("HTTP/1.1 200 OK\r\n", 1), std::string::npos)
            << r.name << ": " << page.received();
        EXPECT_EQ(pos.connections(), r.reused ? 1 : 2) << r.name;
    }
}

TEST(ProxyPool, AConnectionLeftIdleIsClosedAfterTheIdleLimit) {
    proxyLimits limits;
    limits.idleInPool = 300ms;
    std::atomic<bool> hungUp{false};
    std::atomic<long> idleMs{-1};
    scriptedServer pos([&](int fd, const std::string&) {
        writeAll(fd, keptAnswer);
        const auto start = std::chrono::steady_clock::now();
        hungUp = stationHangsUp(fd, 30s);
        idleMs = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - start)
                                       .count());
    });
    loopbackUi ui(pos.url(), limits);
    ASSERT_NE(ui.port, 0);
    std::string got = rawExchange(ui.port, ui.get("/api/floor"), 30s);
    ASSERT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
    const auto limit = std::chrono::steady_clock::now() + 40s;
    while (idleMs.load() < 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(hungUp.load());
    EXPECT_GE(idleMs.load(), 250); // not before the limit (the answer's write took some of it)
}

} // namespace
