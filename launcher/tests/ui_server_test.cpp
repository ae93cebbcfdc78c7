// The loopback UI server in this process, where its activity record can be watched, and the
// real executable serving a web folder.
#include "child_process.hpp"
#include "net_helpers.hpp"
#include "station.hpp"
#include "ui/server.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(UiServer, ActivityCountsRequestsUntilTheyEndHoweverTheyEnd) {
    std::atomic<bool> release{false};
    scriptedServer pos([&](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n6\r\ndata:1\r\n");
        while (!release)
            std::this_thread::sleep_for(10ms);
        linger abort{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    });
    uiActivity activity;
    auto ui = startUIWith(pos.url(), activity);
    ASSERT_TRUE(ui) << ui.error().text;
    const int port = ui->port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

    // A refused host neither counts nor touches.
    rawExchange(port, "GET /_alive HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(activity.lastTouch.load(), 0);

    rawConnection stream(port), second(port);
    stream.send("GET /api/events HTTP/1.1\r\n" + host + "\r\n");
    ASSERT_TRUE(stream.readUntil("data:1"));
    EXPECT_EQ(activity.inflight.load(), 1);
    EXPECT_EQ(activity.idle(), 0ns);
    EXPECT_GT(activity.lastTouch.load(), 0);

    // Another request comes and goes; the stream keeps the server busy.
    std::string alive =
        rawExchange(port, "GET /_alive HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(alive.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u);
    EXPECT_TRUE(eventually([&] { return activity.inflight.load() == 1; }));
    EXPECT_EQ(activity.idle(), 0ns);

    // The POS server dies mid-stream: the page is cut and the request no longer counts; the
    // idle time counts from the end of the stream.
    release = true;
    EXPECT_TRUE(stream.readToClose());
    EXPECT_TRUE(eventually([&] { return activity.inflight.load() == 0; }));
    EXPECT_LT(activity.idle(), 5s);
}

TEST(UiServer, APageThatGoesAwayEndsItsStream) {
    scriptedServer pos([&](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n6\r\ndata:1\r\n");
        readHead(fd); // nothing more comes: returns when the proxy hangs up
    });
    uiActivity activity;
    auto ui = startUIWith(pos.url(), activity);
    ASSERT_TRUE(ui);
    const int port = ui->port();
    {
        rawConnection page(port);
        page.send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\n\r\n");
        ASSERT_TRUE(page.readUntil("data:1"));
        EXPECT_EQ(activity.inflight.load(), 1);
    }
    // No further event would ever tell the proxy; it notices the page's hang-up itself.
    EXPECT_TRUE(eventually([&] { return activity.inflight.load() == 0; }));
}

TEST(UiServer, StoppingEndsEveryConnectionAndTheServerThread) {
    // A POS server whose event stream never ends and whose upload reader never reads: neither
    // may hold the server up, and nothing of it may touch the activity record after stop().
    std::atomic<bool> over{false};
    scriptedServer pos([&](int fd, const std::string& head) {
        if (head.find("/api/events") != std::string::npos)
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                         "Transfer-Encoding: chunked\r\n\r\n6\r\ndata:1\r\n");
        // Holds on, reading nothing, until the proxy hangs up or the test is over. (A hang-up with
        // bytes still queued toward a POS server that does not read never arrives: the end
        // waits behind them.)
        pollfd hangUp{fd, POLLRDHUP, 0};
        while (!over && (poll(&hangUp, 1, 20) == 0 || (hangUp.revents & POLLRDHUP) == 0)) {
        }
    });
    auto activity = std::make_unique<uiActivity>();
    auto ui = startUIWith(pos.url(), *activity);
    ASSERT_TRUE(ui) << ui.error().text;
    const int port = ui->port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

    rawConnection stream(port), upload(port), idle(port), half(port);
    stream.send("GET /api/events HTTP/1.1\r\n" + host + "\r\n");
    ASSERT_TRUE(stream.readUntil("data:1"));
    upload.send("POST /api/upload HTTP/1.1\r\n" + host + "Content-Length: 67108864\r\n\r\n" +
                std::string(1 << 20, 'u'));
    idle.send("GET /_alive HTTP/1.1\r\n" + host + "\r\n");
    ASSERT_TRUE(idle.readUntil("204 No Content"));
    half.send("GET /_alive HTTP/1.1\r\nHo");
    EXPECT_TRUE(eventually([&] { return activity->inflight.load() == 2; }));

    ui->stop();
    // Every connection was ended, and the port takes no new one.
    EXPECT_TRUE(stream.readToClose());
    EXPECT_TRUE(upload.readToClose());
    EXPECT_TRUE(idle.readToClose());
    EXPECT_TRUE(half.readToClose());
    EXPECT_EQ(activity->inflight.load(), 0);
    const int late = connectTo(port);
    EXPECT_LT(late, 0) << "the port still takes connections";
    if (late >= 0)
        close(late);
    // The record may go now: a server thread still running would write into freed memory, which
    // the sanitizer build reports.
    activity.reset();
    ui->stop(); // a second stop does nothing
    over = true;
}

class WebFolderOnTheWire : public testing::Test {
  protected:
    void SetUp() override {
        base =
            std::filesystem::temp_directory_path() / ("tormo-wire-" + std::to_string(::getpid()));
        std::filesystem::create_directories(base / "web" / "assets");
        std::ofstream(base / "web" / "index.html") << "<html><body>page</body></html>";
        std::ofstream(base / "web" / "assets" / "app.js") << "let cashier = 1;";
        std::ofstream(base / "secret.txt") << "top secret";
    }
    void TearDown() override { std::filesystem::remove_all(base); }
    std::filesystem::path base;
};

TEST_F(WebFolderOnTheWire, NoEncodingOfAPathLeavesTheFolder) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    station tormo(pos.url(), {"TORMO_WEB_DIR=" + (base / "web").string()});
    ASSERT_NE(tormo.port(), 0);
    for (const char* target :
         {"/../secret.txt", "/..%2fsecret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
          "/assets/..%2f..%2fsecret.txt", "/..%5csecret.txt", "/assets%5c..%5c..%5csecret.txt",
          "/secret.txt%00", "/%00/../secret.txt", "//..//secret.txt", "/./../secret.txt"}) {
        std::string answer = rawExchange(tormo.port(), tormo.request("GET", target));
        EXPECT_EQ(answer.find("top secret"), std::string::npos) << target << answer;
        EXPECT_TRUE(answer.rfind("HTTP/1.1 200 OK\r\n", 0) == 0 ||
                    answer.rfind("HTTP/1.1 301 Moved Permanently\r\n", 0) == 0 ||
                    answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0) == 0)
            << target << answer;
    }
    std::string script = rawExchange(tormo.port(), tormo.request("GET", "/assets/app.js"));
    EXPECT_NE(script.find("\r\nContent-Type: text/javascript; charset=utf-8\r\n"),
              std::string::npos);
    EXPECT_NE(script.find("\r\nLast-Modified: "), std::string::npos);
    EXPECT_EQ(script.substr(script.size() - 16), "let cashier = 1;");

    std::string head = rawExchange(tormo.port(), tormo.request("HEAD", "/"));
    EXPECT_EQ(head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Length: 133\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n"); // no body

    std::string range =
        rawExchange(tormo.port(), tormo.request("GET", "/assets/app.js", "Range: bytes=4-10\r\n"));
    EXPECT_EQ(range.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << range;
    EXPECT_EQ(range.substr(range.size() - 7), "cashier");

    // Not modified: no body, and no length that would read as an empty file.
    size_t at = script.find("\r\nLast-Modified: ") + 17;
    std::string modified = script.substr(at, script.find("\r\n", at) - at);
    std::string unchanged =
        rawExchange(tormo.port(), tormo.request("GET", "/assets/app.js",
                                                "If-Modified-Since: " + modified + "\r\n"));
    EXPECT_EQ(unchanged.rfind("HTTP/1.1 304 Not Modified\r\n", 0), 0u) << unchanged;
    EXPECT_EQ(unchanged.find("Content-Length"), std::string::npos) << unchanged;
    EXPECT_EQ(unchanged.substr(unchanged.size() - 4), "\r\n\r\n");
}

TEST_F(WebFolderOnTheWire, OnlyRegularFilesAreServedAndALargeOneHoldsUpNoOtherAnswer) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    // 20 MB whose every 64 KB piece is told apart by its number.
    std::string large;
    for (int piece = 0; large.size() < 20000000; ++piece)
        large += std::string(65536 - 9, static_cast<char>('a' + piece % 26)) +
                 std::to_string(100000000 + piece).substr(1);
    large.resize(20000000);
    std::ofstream(base / "web" / "large.bin", std::ios::binary) << large;
    const bool wine = runsUnderWine(tormoPath()); // no FIFO that Windows would see as one
    if (!wine) {
        ASSERT_EQ(mkfifo((base / "web" / "pipe.js").c_str(), 0600), 0);
        std::filesystem::remove(base / "web" / "index.html");
        ASSERT_EQ(mkfifo((base / "web" / "index.html").c_str(), 0600), 0);
    }
    station tormo(pos.url(), {"TORMO_WEB_DIR=" + (base / "web").string()});
    ASSERT_NE(tormo.port(), 0);
    auto status = [](const std::string& answer) { return answer.substr(0, answer.find("\r\n")); };
    const std::string alive = "HTTP/1.1 204 No Content";
    if (!wine) {
        // A FIFO (here the page itself) is no file to serve, and opening one waits for nothing.
        for (const char* target : {"/pipe.js", "/", "/tables/12"})
            ASSERT_EQ(status(rawExchange(tormo.port(), tormo.request("GET", target), 30s)),
                      "HTTP/1.1 404 Not Found")
                << target;
        ASSERT_EQ(status(rawExchange(tormo.port(), tormo.request("GET", "/_alive"), 30s)), alive);
    }

    // Twenty pages ask for the large file and read none of it; the server answers the others.
    std::vector<std::unique_ptr<rawConnection>> readers;
    for (int i = 0; i < 20; ++i) {
        readers.push_back(std::make_unique<rawConnection>(tormo.port()));
        readers.back()->send(tormo.request("GET", "/large.bin"));
    }
    ASSERT_EQ(status(rawExchange(tormo.port(), tormo.request("GET", "/_alive"), 30s)), alive);
    std::string script = rawExchange(tormo.port(), tormo.request("GET", "/assets/app.js"), 30s);
    EXPECT_EQ(script.substr(script.size() - 16), "let cashier = 1;");
    // Each of them then gets the file whole, and a range of it or its head alone as asked.
    for (auto& reader : readers) {
        ASSERT_TRUE(reader->readToClose(60s));
        const std::string& got = reader->received();
        EXPECT_EQ(status(got), "HTTP/1.1 200 OK");
        EXPECT_NE(got.find("\r\nContent-Length: 20000000\r\n"), std::string::npos);
        const auto bodyAt = got.find("\r\n\r\n") + 4;
        EXPECT_TRUE(got.compare(bodyAt, std::string::npos, large) == 0) << "the body differs";
    }
    std::string part = rawExchange(
        tormo.port(), tormo.request("GET", "/large.bin", "Range: bytes=65530-131080\r\n"), 30s);
    EXPECT_EQ(status(part), "HTTP/1.1 206 Partial Content");
    EXPECT_EQ(part.substr(part.find("\r\n\r\n") + 4), large.substr(65530, 65551));
    std::string parts = rawExchange(
        tormo.port(), tormo.request("GET", "/large.bin", "Range: bytes=0-9,19999990-\r\n"), 30s);
    EXPECT_NE(parts.find("\r\n\r\n" + large.substr(0, 10) + "\r\n--"), std::string::npos);
    EXPECT_NE(parts.find("\r\n\r\n" + large.substr(19999990) + "\r\n--"), std::string::npos);
    std::string head = rawExchange(tormo.port(), tormo.request("HEAD", "/large.bin"), 30s);
    EXPECT_NE(head.find("\r\nContent-Length: 20000000\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.substr(head.find("\r\n\r\n")), "\r\n\r\n"); // no body
}

TEST(EmbeddedWebApp, ThePageCarriesTheHeartbeat) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    station tormo(pos.url());
    ASSERT_NE(tormo.port(), 0);
    std::string page = rawExchange(tormo.port(), tormo.request("GET", "/tables/12"));
    EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_NE(page.find("fetch('/_alive',{cache:'no-store'})"), std::string::npos);
    EXPECT_NE(page.find("<div id=\"app\">"), std::string::npos);
}

} // namespace
