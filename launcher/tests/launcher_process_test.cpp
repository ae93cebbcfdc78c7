// The real tormo executable: exit statuses, the usage listing, the readiness log line and the
// browser fallback.
#include "child_process.hpp"
#include "net_helpers.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The child never asks a desktop for a window, and never finds a POS server by accident.
const std::vector<std::string> quietEnvironment{"DISPLAY", "WAYLAND_DISPLAY", "TORMO_URL",
                                                "TORMO_WEB_DIR"};

TEST(LauncherProcess, CommandLineOutcomes) {
    struct {
        std::vector<std::string> args;
        int status;
        std::string stderrHas;
    } cases[] = {
        {{"-h"}, 0, "-url string\n    \ttormod manzili (http://IP:port)\n"},
        {{"--help"}, 0, "-windowed bool\n    \tto'liq ekran emas, oddiy oyna\n"},
        {{"-windowed=maybe"}, 2, "-url string"},
        {{"-nope"}, 2, "flag provided but not defined: -nope"},
        {{"-url"}, 2, "-windowed bool\n"},
    };
    for (const auto& c : cases) {
        childProcess tormo(tormoPath(), c.args, quietEnvironment);
        EXPECT_EQ(tormo.waitForExit(10s), c.status) << c.args[0];
        EXPECT_NE(tormo.output().find(c.stderrHas), std::string::npos) << tormo.output();
        EXPECT_NE(tormo.output().find("Usage of " + programNameSeenBy(tormoPath()) + ":\n"),
                  std::string::npos);
    }
}

// The address opens an IPv6 bracket and does not close it, so it cannot be parsed as a URL. The
// limit is as long as 40 s because the readiness wait runs out before the failure ends the
// process.
TEST(LauncherProcess, AnUnparsableBaseUrlEndsWithStatusOneAfterTheReadinessWait) {
    childProcess tormo(tormoPath(), {"-url", "http://[::1"}, quietEnvironment);
    auto status = tormo.waitForExit(40s);
    EXPECT_EQ(status, 1);
    const std::string& log = tormo.output();
    // The leading blank is the one between the time stamp and the message.
    auto waited = log.find(" tormo: http://[::1 javob bermadi — baribir ochiladi\n");
    EXPECT_NE(waited, std::string::npos) << log;
    // Then the parse error, as it is, without our prefix.
    auto failed = log.find(" parse \"http://[::1\"");
    EXPECT_NE(failed, std::string::npos) << log;
    // A missing text gives npos, the largest position. If the second message were absent, this
    // comparison alone would still pass, hence the separate check above.
    EXPECT_LT(waited, failed);
}

class BrowserFallback : public testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("tormo-browser-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        script = folder / "browser.sh";
        opened = folder / "opened.txt";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string()
                              << ".part' && mv '" << opened.string() << ".part' '"
                              << opened.string() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        // The station remembers its port in a state folder of the test's own.
        environment = quietEnvironment;
        environment.push_back("BROWSER=" + script.string());
        environment.push_back("XDG_STATE_HOME=" + (folder / "state").string());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Polls up to 100 times, 100 ms apart, so about 10 s. If the file has not appeared by then,
    // the result is an empty string, which fails the callers' prefix check.
    std::string waitForOpenedUrl() {
        for (int i = 0; i < 100 && !std::filesystem::exists(opened); ++i)
            std::this_thread::sleep_for(100ms);
        std::ifstream in(opened);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder, script, opened;
    std::vector<std::string> environment;
};

TEST_F(BrowserFallback, OpensTheDefaultBrowserOnTheLoopbackServer) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    });
    childProcess tormo(tormoPath(), {"-url=" + pos.url() + "/"}, environment);

    std::string url = waitForOpenedUrl();
    ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url << tormo.output();
    const int port = std::stoi(url.substr(17));
    const std::string address = "127.0.0.1:" + std::to_string(port);

    std::string alive = rawExchange(port, "GET /_alive HTTP/1.1\r\nHost: " + address +
                                              "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(alive.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << alive;

    std::string refused =
        rawExchange(port, "GET / HTTP/1.1\r\nHost: [::1]:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(refused.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << refused;
    EXPECT_NE(refused.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos);
    EXPECT_NE(refused.find("\r\nContent-Type: text/plain; charset=utf-8\r\n"), std::string::npos);
    EXPECT_EQ(refused.substr(refused.size() - 15), "forbidden host\n");

    std::string redirected =
        rawExchange(port, "GET /api?x=1 HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(redirected.rfind("HTTP/1.1 301 Moved Permanently\r\n", 0), 0u) << redirected;
    EXPECT_NE(redirected.find("\r\nLocation: /api/?x=1\r\n"), std::string::npos) << redirected;

    EXPECT_FALSE(tormo.waitForExit(0ms).has_value()); // still waiting for the page to go idle
    // Once the way of showing the page is settled, one line says how this start went.
    EXPECT_TRUE(tormo.waitForOutput(" tormo: Tormo " TORMO_VERSION " ishga tushdi; server " +
                                        pos.url() + " (-url); UI http://" + address +
                                        " (brauzer)\n",
                                    1s))
        << tormo.output();
}

// Started again, the station is back on the same origin, also while the connections the last
// run served still linger in the system (TIME_WAIT), and says nothing about its port.
TEST_F(BrowserFallback, ComesBackOnTheSameOriginWhenStartedAgain) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    });
    std::vector<std::string> urls;
    for (int run = 0; run < 2; ++run) {
        std::filesystem::remove(opened);
        childProcess tormo(tormoPath(), {"-url", pos.url()}, environment);
        urls.push_back(waitForOpenedUrl());
        ASSERT_EQ(urls.back().rfind("http://127.0.0.1:", 0), 0u) << urls.back() << tormo.output();
        const int port = std::stoi(urls.back().substr(17));
        const std::string address = "127.0.0.1:" + std::to_string(port);
        std::string alive = rawExchange(port, "GET /_alive HTTP/1.1\r\nHost: " + address +
                                                  "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(alive.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << alive;
        EXPECT_TRUE(tormo.waitForOutput(" (brauzer)\n", 5s)) << tormo.output();
        EXPECT_EQ(tormo.output().find(" band — "), std::string::npos) << tormo.output();
    }
    EXPECT_EQ(urls[0], urls[1]);
}

#ifndef _WIN32
// The Linux window lives in a module beside the executable. An executable installed without it
// says so once and serves the page in the default browser, even where GTK is asked for a
// display (GDK_BACKEND: a real DISPLAY would make xdg-open pass over the recording $BROWSER).
TEST_F(BrowserFallback, WithoutItsWindowModuleTheExecutableUsesTheBrowser) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    });
    const auto alone = folder / "tormo";
    std::filesystem::copy_file(tormoPath(), alone);
    environment.push_back("GDK_BACKEND=x11");
    childProcess tormo(alone.string(), {"-url", pos.url()}, environment);

    std::string url = waitForOpenedUrl();
    EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url << tormo.output();
    EXPECT_TRUE(tormo.waitForOutput(" tormo: oyna moduli yuklanmadi: ", 1s)) << tormo.output();
    EXPECT_FALSE(tormo.waitForExit(0ms).has_value());
}
#endif

} // namespace
