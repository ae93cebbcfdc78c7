// The proxy's time limits on the way to the POS server, and its log line for every 502 and
// every answer cut off, on real loopback sockets. The limits are made short here: the station's
// own (30 s to connect, 10 s for TLS, 90 s idle, 30 s between keep-alive probes) would only make
// the tests slow, and a test never waits for a time, only for what the limit brings about.
#include "net_helpers.hpp"
#include "ui/proxy/proxy_limits.hpp"
#include "ui/server.hpp"

#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string errorBody = R"({"message":"Kassa serveri (tormod) javob bermadi"})";

proxyLimits shortLimits() {
    proxyLimits limits;
    limits.connect = 300ms;
    limits.tlsHandshake = 300ms;
    limits.idleInPool = 300ms;
    limits.keepAlive = 7s;
    limits.repeatWindow = 1s;
    return limits;
}

// The UI server in this process, for a POS server at `baseUrl`, with `limits`, stopped when the
// test's copy goes. The limits of the proxies built later are the station's own again.
struct loopbackUi {
    explicit loopbackUi(const std::string& baseUrl, const proxyLimits& limits = shortLimits()) {
        setProxyLimits(limits);
        auto started = startUIWith(baseUrl, activity);
        setProxyLimits(proxyLimits{});
        if (started) {
            port = started->port();
            server.emplace(std::move(*started));
        }
    }
    std::string get(const std::string& target) const {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\nConnection: close\r\n\r\n";
    }
    uiActivity activity; // outlives the server below
    std::optional<uiServer> server;
    int port = 0;
};

std::string address(int port) {
    return "127.0.0.1:" + std::to_string(port);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Waits for the POS server's side of the connection to see its end.
void readToEnd(int fd) {
    for (std::string head = readHead(fd); !head.empty(); head = readHead(fd)) {
    }
}

// Resets the connection instead of closing it.
void resetOnClose(int fd) {
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

TEST(ProxyLimits, EachFailureBeforeTheAnswerIsA502AndOneLogLineWithReasonAndAddress) {
    struct outage {
        const char* name;
        std::function<std::pair<std::string, int>()> pos; // the base URL and the POS port
        std::string expected;                             // the line, after "502: "
    };
    // Servers that outlive the table rows.
    fullListener silentHost;
    scriptedServer noTls([](int fd, const std::string&) { readToEnd(fd); });
    scriptedServer resetting([](int fd, const std::string&) { resetOnClose(fd); });
    scriptedServer closing([](int, const std::string&) {});
    scriptedServer garbling([](int fd, const std::string&) { writeAll(fd, "SPAM\r\n\r\n"); });
    scriptedServer oversized([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nX-Big: " + std::string(70000, 'b') +
                         "\r\nContent-Length: 2\r\n\r\n{}");
    });
    const int nobody = unusedPort();
    auto http = [](int port) { return std::pair{"http://" + address(port), port}; };
    outage outages[] = {
        {"refused", [&] { return http(nobody); }, "connection refused while connecting to "},
        {"host silent", [&] { return http(silentHost.port()); }, "timed out while connecting to "},
        {"TLS silent",
         [&] {
             return std::pair{"https://" + address(noTls.port()), noTls.port()};
         },
         "timed out during the TLS handshake with "},
        {"reset", [&] { return http(resetting.port()); },
         "connection reset while reading the answer from "},
        {"closed", [&] { return http(closing.port()); },
         "connection closed early while reading the answer from "},
        {"bad answer", [&] { return http(garbling.port()); },
         "bad answer while reading the answer from "},
        {"too large", [&] { return http(oversized.port()); },
         "answer too large while reading the answer from "},
    };
    for (const auto& o : outages) {
        auto [baseUrl, posPort] = o.pos();
        stderrCapture log;
        loopbackUi ui(baseUrl);
        ASSERT_NE(ui.port, 0) << o.name;
        std::string answer = rawExchange(ui.port, ui.get("/api/floor?token=secret"));
        EXPECT_EQ(answer.rfind("HTTP/1.1 502 Bad Gateway\r\n", 0), 0u) << o.name << ": " << answer;
        EXPECT_EQ(answer.substr(answer.size() - std::min(answer.size(), errorBody.size())),
                  errorBody)
            << o.name;
        const std::string line =
            "tormo: reverse proxy: 502: " + o.expected + address(posPort) + " (GET /api/floor)\n";
        EXPECT_TRUE(eventually([&] { return log.text().find(line) != std::string::npos; }))
            << o.name << ": " << log.text();
        EXPECT_EQ(occurrences(log.text(), "reverse proxy:"), 1u) << o.name << ": " << log.text();
        EXPECT_EQ(log.text().find("secret"), std::string::npos) << o.name;
    }
}

// Holds a thread of a scripted POS server until the test lets it go on (or gives up, so that a
// failed test still ends).
struct gate {
    std::atomic<bool> open{false};
    void wait() const {
        eventually([this] { return open.load(); });
    }
};

TEST(ProxyLimits, AnAnswerCutOffMidwayIsLoggedWithItsReasonAndAddress) {
    gate eventSeen;
    scriptedServer pos([&](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n"
                     "10\r\ndata: {\"a\":1}\n\n\r\n");
        eventSeen.wait();
        resetOnClose(fd);
    });
    stderrCapture log;
    loopbackUi ui(pos.url());
    rawConnection page(ui.port);
    page.send(ui.get("/api/events?token=secret"));
    ASSERT_TRUE(page.readUntil("data: {\"a\":1}"));
    eventSeen.open = true;
    EXPECT_TRUE(page.readToClose());
    EXPECT_EQ(page.received().find("0\r\n\r\n"), std::string::npos) << "cut, not ended";
    const std::string line = "reverse proxy: read error during body copy: connection reset while "
                             "relaying the answer from " +
                             address(pos.port()) + " (GET /api/events)\n";
    EXPECT_TRUE(eventually([&] { return log.text().find(line) != std::string::npos; }))
        << log.text();
    EXPECT_EQ(log.text().find("secret"), std::string::npos);
}

TEST(ProxyLimits, TheSameFailureAgainAndAgainIsOneLineAndThenACount) {
    const int nobody = unusedPort();
    stderrCapture log;
    loopbackUi ui("http://" + address(nobody));
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(
            rawExchange(ui.port, ui.get(i == 0 ? "/api/floor" : "/api/status")).find(errorBody),
            std::string::npos);
    const std::string kind =
        "tormo: reverse proxy: 502: connection refused while connecting to " + address(nobody);
    EXPECT_TRUE(eventually([&] {
        return log.text().find(kind + " (5 more in 1 s)\n") != std::string::npos;
    })) << log.text();
    EXPECT_EQ(occurrences(log.text(), kind), 2u) << log.text();
    EXPECT_NE(log.text().find(kind + " (GET /api/floor)\n"), std::string::npos) << log.text();
}

// The proxy's own end of a connection to `posPort`, found among this process's descriptors.
std::optional<int> proxySideOf(int posPort) {
    std::optional<int> found;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in peer{};
        sockaddr_in own{};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            peer.sin_family != AF_INET)
            continue;
        size = sizeof own;
        getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size);
        if (ntohs(peer.sin_port) == posPort && ntohs(own.sin_port) != posPort)
            found = fd;
    }
    closedir(fds);
    return found;
}

int intOption(int fd, int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, level, name, &value, &size);
    return value;
}

TEST(ProxyLimits, EveryPosServerConnectionIsProbedForLife) {
    gate checked;
    scriptedServer pos([&](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n");
        checked.wait();
        writeAll(fd, "0\r\n\r\n");
    });
    loopbackUi ui(pos.url());
    rawConnection page(ui.port);
    page.send(ui.get("/api/events"));
    ASSERT_TRUE(page.readUntil("\r\n\r\n"));
    auto fd = proxySideOf(pos.port());
    ASSERT_TRUE(fd);
    EXPECT_EQ(intOption(*fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(intOption(*fd, IPPROTO_TCP, TCP_KEEPIDLE), 7);
    EXPECT_EQ(intOption(*fd, IPPROTO_TCP, TCP_KEEPINTVL), 7);
    checked.open = true;
    EXPECT_TRUE(page.readToClose());
}

TEST(ProxyLimits, AConnectionLeftIdleInThePoolIsClosed) {
    std::atomic<int> ended{0};
    scriptedServer pos([&](int fd, std::string head) {
        for (; !head.empty(); head = readHead(fd))
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        ++ended; // the proxy closed its end
    });
    loopbackUi ui(pos.url());
    EXPECT_NE(rawExchange(ui.port, ui.get("/api/floor")).find("{}"), std::string::npos);
    EXPECT_TRUE(eventually([&] { return ended.load() == 1; }));
    // The next call opens a fresh connection and is answered as usual.
    EXPECT_NE(rawExchange(ui.port, ui.get("/api/floor")).find("{}"), std::string::npos);
    EXPECT_EQ(pos.connections(), 2);
}

TEST(ProxyLimits, WithoutAnIdleLimitReachedAPooledConnectionServesTheNextCall) {
    scriptedServer pos([&](int fd, std::string head) {
        // Three calls, then this end hangs up: the pool would keep it for 90 s.
        for (int calls = 1; !head.empty() && calls <= 3; ++calls) {
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
            if (calls < 3)
                head = readHead(fd);
        }
    });
    loopbackUi ui(pos.url(), proxyLimits{}); // the station's own: 90 s
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(rawExchange(ui.port, ui.get("/api/floor")).find("{}"), std::string::npos);
    EXPECT_EQ(pos.connections(), 1);
}

} // namespace
