// What the loopback UI server holds while connections wait: a keep-alive connection between two
// requests, and an event stream between two events, hold no buffer.
#include "net_helpers.hpp"
#include "ui/head_budget.hpp"
#include "ui/page_buffer.hpp"
#include "ui/proxy/piece_buffer.hpp"
#include "ui/server.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace {

using namespace std::chrono_literals;

TEST(IdleBuffers, AKeepAliveConnectionWaitingForItsNextRequestHoldsNone) {
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     "Content-Length: 11\r\n\r\n{\"ok\":true}");
    });
    uiActivity activity;
    auto ui = startUIWith(pos.url(), activity);
    ASSERT_TRUE(ui) << ui.error().text;
    const int port = ui->port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

    struct {
        const char* name;
        std::string request;
        std::string answerEnd;
    } cases[] = {
        {"answered here", "GET /_alive HTTP/1.1\r\n" + host + "\r\n", "\r\n\r\n"},
        {"proxied", "GET /api/ping HTTP/1.1\r\n" + host + "\r\n", "{\"ok\":true}"},
        {"two at once",
         "GET /_alive HTTP/1.1\r\n" + host + "\r\nGET /api/ping HTTP/1.1\r\n" + host + "\r\n",
         "{\"ok\":true}"},
    };
    std::vector<std::unique_ptr<rawConnection>> open;
    for (const auto& c : cases) {
        for (int i = 0; i < 5; ++i) {
            auto page = std::make_unique<rawConnection>(port);
            page->send(c.request);
            ASSERT_TRUE(page->readUntil(c.answerEnd)) << c.name << ": " << page->received();
            open.push_back(std::move(page));
        }
        EXPECT_TRUE(eventually([] { return pageBufferBytes() == 0; }))
            << c.name << ": " << pageBufferBytes() << " bytes held";
    }

    // A request under way holds its buffer; once answered, the connection lets it go again.
    rawConnection slow(port);
    slow.send("GET /_alive HTTP/1.1\r\nHo");
    EXPECT_TRUE(eventually([] { return pageBufferBytes() > 0; }));
    slow.send("st: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    ASSERT_TRUE(slow.readUntil("204 No Content"));
    EXPECT_TRUE(eventually([] { return pageBufferBytes() == 0; })) << pageBufferBytes();

    // The waiting connections still serve their next request, also one that comes in two
    // pieces: the first wakes the connection, the rest is read by the task it started.
    for (std::size_t i = 0; i < open.size(); ++i) {
        auto& page = *open[i];
        const std::size_t from = page.received().size();
        const std::string next = "GET /api/ping HTTP/1.1\r\n" + host + "\r\n";
        if (i % 2 == 0) {
            page.send(next);
        } else {
            ASSERT_TRUE(eventually([] { return pageBufferBytes() == 0; }));
            page.send(next.substr(0, 20));
            EXPECT_TRUE(eventually([] { return pageBufferBytes() > 0; }));
            page.send(next.substr(20));
        }
        EXPECT_TRUE(page.readUntil("{\"ok\":true}", 5s, from)) << i << ": " << page.received();
    }

    // A waiting connection the page ends is ended here too, its end seen by the wait itself.
    open.front()->shutdownWrite();
    EXPECT_TRUE(open.front()->readToClose(5s));
}

TEST(IdleBuffers, AnEventStreamBetweenTwoEventsHoldsNoRelayBuffer) {
    std::atomic<bool> second{false};
    scriptedServer pos([&](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n8\r\ndata:1\n\n\r\n");
        while (!second)
            std::this_thread::sleep_for(10ms);
        writeAll(fd, "8\r\ndata:2\n\n\r\n0\r\n\r\n");
    });
    uiActivity activity;
    auto ui = startUIWith(pos.url(), activity);
    ASSERT_TRUE(ui) << ui.error().text;
    const int port = ui->port();
    rawConnection page(port);
    page.send("GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
    ASSERT_TRUE(page.readUntil("data:1"));
    EXPECT_TRUE(eventually([] { return piecesLent() == 0 && pageBufferBytes() == 0; }))
        << piecesLent() << " relay buffers, " << pageBufferBytes() << " page buffer bytes";
    second = true;
    EXPECT_TRUE(page.readUntil("0\r\n\r\n"));
    EXPECT_NE(page.received().find("data:2"), std::string::npos);
}

TEST(IdleBuffers, UnfinishedHeadsTogetherHoldNoMoreThanTheirBudget) {
    uiActivity activity;
    auto ui = startUIWith("http://127.0.0.1:9", activity);
    ASSERT_TRUE(ui) << ui.error().text;
    const int port = ui->port();
    // Heads just under the limit of one message, never finished: together half again the budget.
    std::string filler = "GET /_alive HTTP/1.1\r\n";
    while (filler.size() < 1000000)
        filler += "X-Filler: " + std::string(990, 'f') + "\r\n";
    const std::size_t count = unfinishedHeadsBudget / filler.size() * 3 / 2;
    std::vector<std::unique_ptr<rawConnection>> heads;
    for (std::size_t i = 0; i < count; ++i) {
        heads.push_back(std::make_unique<rawConnection>(port));
        heads.back()->send(filler); // fails, harmlessly, on a connection already given up
    }
    // The heads that began first were given up for the later ones.
    EXPECT_TRUE(heads.front()->readToClose(std::chrono::seconds(30)));
    // The latest head, finished, is answered; so is a page's request on a new connection.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    heads.back()->send(host + "\r\n");
    EXPECT_TRUE(heads.back()->readUntil("204 No Content", std::chrono::seconds(30)));
    std::string alive =
        rawExchange(port, "GET /_alive HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
    EXPECT_EQ(alive.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << alive;
    // What the heads still open hold stays within the budget (once those given up are gone).
    EXPECT_TRUE(eventually([] { return pageBufferBytes() <= unfinishedHeadsBudget; }))
        << pageBufferBytes() << " bytes held";
    // Once the heads are gone nothing stays held.
    heads.clear();
    EXPECT_TRUE(eventually([] { return pageBufferBytes() == 0; })) << pageBufferBytes();
}

} // namespace
