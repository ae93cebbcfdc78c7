// The loopback UI server when open descriptors run short: the station lifts its soft limit to the
// hard one at start, and a server at its limit still takes new connections, giving up the
// keep-alive connections that have waited longest.
#include "child_process.hpp"
#include "net_helpers.hpp"
#include "station.hpp"
#include "ui/server.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Sets this process's soft limit on open files while it lives (child processes started meanwhile
// inherit it).
class softLimit {
  public:
    explicit softLimit(rlim_t soft) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~softLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    softLimit(const softLimit&) = delete;
    softLimit& operator=(const softLimit&) = delete;

  private:
    rlimit saved_{};
};

// When the limit on open files takes effect for the server.
enum class capped { beforeStart, afterStart };

// The UI server in a child process of its own whose soft and hard limits on open files are both
// `limit`: it cannot raise them, and the test's own side of each connection does not count.
// Lowered after the start, the limit is one the server did not plan for, so it runs out of
// descriptors rather than keeping within its share of them.
class cappedServer {
  public:
    cappedServer(rlim_t limit, capped when) {
        int answers[2], commands[2];
        if (pipe(answers) != 0 || pipe(commands) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != answers[1] && fd != commands[0])
                    close(fd);
            const rlimit lowered{limit, limit};
            if (when == capped::beforeStart)
                setrlimit(RLIMIT_NOFILE, &lowered);
            static uiActivity activity;
            auto ui = startUIWith("http://127.0.0.1:9", activity);
            if (when == capped::afterStart)
                setrlimit(RLIMIT_NOFILE, &lowered);
            int port = ui ? ui->port() : 0;
            (void)!write(answers[1], &port, sizeof port);
            char ignored;
            (void)!read(commands[0], &ignored, 1); // until the test ends
            if (ui)
                ui->stop();
            _exit(0);
        }
        close(answers[1]);
        close(commands[0]);
        toChild_ = commands[1];
        if (read(answers[0], &port_, sizeof port_) != sizeof port_)
            port_ = 0;
        close(answers[0]);
    }
    ~cappedServer() {
        if (pid_ <= 0)
            return;
        close(toChild_);
        int status = 0;
        for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            usleep(100000);
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    cappedServer(const cappedServer&) = delete;
    cappedServer& operator=(const cappedServer&) = delete;
    int port() const { return port_; }

  private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int port_ = 0;
};

std::string keepAliveRequest(int port) {
    return "GET /_alive HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
}

// Opens `count` keep-alive connections one after the other, each answered before the next.
std::vector<std::unique_ptr<rawConnection>> openAnswered(int port, int count) {
    std::vector<std::unique_ptr<rawConnection>> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_unique<rawConnection>(port);
        EXPECT_GE(page->fd(), 0) << i;
        page->send(keepAliveRequest(port));
        // A server stuck at its limit never answers: the generous wait ends the test.
        EXPECT_TRUE(page->readUntil("204 No Content", 30s)) << "connection " << i;
        if (::testing::Test::HasFailure())
            break;
        pages.push_back(std::move(page));
    }
    return pages;
}

TEST(DescriptorLimit, TheStationLiftsItsSoftLimitToTheHardOne) {
    if (runsUnderWine(tormoPath()))
        GTEST_SKIP() << "Windows has no limit on open files to lift";
    rlimit current{};
    getrlimit(RLIMIT_NOFILE, &current);
    if (current.rlim_max < 512)
        GTEST_SKIP() << "the hard limit here leaves nothing to lift";
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    std::optional<station> tormo;
    {
        softLimit lowered(64); // what the station starts with
        tormo.emplace(pos.url());
    }
    ASSERT_NE(tormo->port(), 0);
    // Three times what the starting limit allows, and every one of them stays open and served.
    auto pages = openAnswered(tormo->port(), 200);
    ASSERT_EQ(pages.size(), 200u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::size_t from = pages[i]->received().size();
        pages[i]->send(keepAliveRequest(tormo->port()));
        EXPECT_TRUE(pages[i]->readUntil("204 No Content", 30s, from)) << "connection " << i;
    }
}

// The newest connections are still served after the oldest were given up for them.
void expectNewestServed(std::vector<std::unique_ptr<rawConnection>>& pages, int port) {
    for (std::size_t i = pages.size() - 10; i < pages.size(); ++i) {
        const std::size_t from = pages[i]->received().size();
        pages[i]->send(keepAliveRequest(port));
        EXPECT_TRUE(pages[i]->readUntil("204 No Content", 30s, from)) << "connection " << i;
    }
}

TEST(DescriptorLimit, PageConnectionsKeepToHalfTheDescriptorsGivingUpTheLongestIdle) {
    cappedServer server(48, capped::beforeStart);
    ASSERT_NE(server.port(), 0);
    // Four times what the share allows, each answered at once: the server never stalls.
    auto pages = openAnswered(server.port(), 100);
    ASSERT_EQ(pages.size(), 100u);
    // At most 24 page connections stay open, the newest: the rest were given up, so the
    // descriptors a call needs besides (its POS server connection, a file) are still there.
    EXPECT_TRUE(pages.front()->readToClose(30s));
    EXPECT_TRUE(pages[100 - 24 - 1]->readToClose(30s));
    expectNewestServed(pages, server.port());
}

TEST(DescriptorLimit, OutOfDescriptorsTheServerClosesTheLongestIdleConnectionsForNewOnes) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers open a pipe to check memory they report on: in a process "
                    "without a descriptor to spare they report faults that are not there";
#endif
    cappedServer server(48, capped::afterStart);
    ASSERT_NE(server.port(), 0);
    // Twice what the limit allows, each answered at once: the server never stalls.
    auto pages = openAnswered(server.port(), 100);
    ASSERT_EQ(pages.size(), 100u);
    // It gave up the connections that had waited longest; the newest are still served.
    EXPECT_TRUE(pages.front()->readToClose(30s));
    EXPECT_TRUE(pages[pages.size() / 3]->readToClose(30s));
    expectNewestServed(pages, server.port());
}

} // namespace
