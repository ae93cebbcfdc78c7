// The reverse proxy to a POS server reached over HTTPS: the proxy's HTTP runs over one TLS
// layer, so each way an answer is framed, a body going up, events one at a time, a connection
// used again and an upgraded connection are tried through it. The POS server is a plain test
// server behind a TLS front; the UI server runs in this process.
#include "net_helpers.hpp"
#include "support/tls_front.hpp"
#include "ui/server.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;

// The UI server in this process, its proxy to `front` trusting the front's certificate alone.
struct secureUi {
    explicit secureUi(const tlsFront& front) {
        trustOnly trust(front.certificateFile());
        auto started = startUIWith(front.url(), activity);
        if (started) {
            port = started->port();
            server.emplace(std::move(*started));
        }
    }
    std::string request(const std::string& method, const std::string& target,
                        const std::string& headers = "Connection: close\r\n") const {
        return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
               "\r\n" + headers + "\r\n";
    }
    uiActivity activity; // outlives the server below
    std::optional<uiServer> server;
    int port = 0;
};

std::string pathOf(const std::string& head) {
    size_t start = head.find(' ') + 1;
    return head.substr(start, head.find(' ', start) - start);
}

std::string headerValue(const std::string& head, const std::string& name) {
    const std::string key = "\r\n" + name + ": ";
    size_t at = head.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    return head.substr(at, head.find("\r\n", at) - at);
}

// Bytes that show it when one piece lands in the wrong place: no two neighbouring runs alike.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return bytes;
}

std::string chunk(const std::string& piece) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    return size + piece + "\r\n";
}

std::string chunked(const std::string& body, size_t pieceSize) {
    std::string framed;
    for (size_t at = 0; at < body.size(); at += pieceSize)
        framed += chunk(body.substr(at, pieceSize));
    return framed + "0\r\n\r\n";
}

// The body of the final answer as the page read it: by its length, its chunks, or to the end.
// A chunked body that does not end properly reads as "(cut)".
std::string bodyOf(std::string answer) {
    while (answer.rfind("HTTP/1.1 1", 0) == 0 && answer.find("\r\n\r\n") != std::string::npos)
        answer.erase(0, answer.find("\r\n\r\n") + 4); // an interim answer (100 Continue)
    const size_t headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return "(no head)";
    const std::string head = answer.substr(0, headEnd + 2);
    std::string rest = answer.substr(headEnd + 4);
    if (headerValue(head, "Transfer-Encoding") != "chunked") {
        const std::string length = headerValue(head, "Content-Length");
        return length.empty() ? rest : rest.substr(0, std::stoul(length));
    }
    std::string body;
    for (size_t at = 0;;) {
        const size_t lineEnd = rest.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return "(cut)";
        const size_t size = std::stoul(rest.substr(at, lineEnd - at), nullptr, 16);
        if (size == 0)
            return rest.compare(lineEnd, 4, "\r\n\r\n") == 0 ? body : "(cut)";
        if (lineEnd + 2 + size + 2 > rest.size())
            return "(cut)";
        body += rest.substr(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

TEST(ProxyTls, AnswersOfEveryFramingArriveWhole) {
    const std::string large = pattern(1u << 20); // many TLS records, many reads
    struct row {
        const char* name;
        std::string answer; // as the POS server sends it
        std::string body;   // as the page must get it
    } rows[] = {
        {"content-length",
         "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
         "{\"ok\":true}",
         "{\"ok\":true}"},
        {"content-length, a megabyte",
         "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(large.size()) + "\r\n\r\n" + large,
         large},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(large, 10000),
         large},
        {"to the end of the connection",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", "until the end"},
    };
    scriptedServer pos([&](int fd, const std::string& head) {
        writeAll(fd, rows[std::stoul(pathOf(head).substr(sizeof "/api/framing/" - 1))].answer);
    });
    tlsFront front(pos.port());
    secureUi ui(front);
    ASSERT_NE(ui.port, 0);
    for (size_t i = 0; i < std::size(rows); ++i) {
        std::string answer =
            rawExchange(ui.port, ui.request("GET", "/api/framing/" + std::to_string(i)), 10s);
        EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u)
            << rows[i].name << ": " << answer.substr(0, 200);
        EXPECT_TRUE(bodyOf(answer) == rows[i].body) << rows[i].name << ": " << answer.size();
    }
}

TEST(ProxyTls, ARequestHeadTravelsInOneRecord) {
    // The head leaves in one gathered write of many small pieces (each line, each name and
    // value); a record per piece would cost a record's overhead, and its own packet, for each.
    scriptedServer pos([](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    });
    tlsFront front(pos.port());
    secureUi ui(front);
    ASSERT_NE(ui.port, 0);
    std::string headers = "Connection: close\r\n";
    for (int i = 0; i < 20; ++i)
        headers += "X-Field-" + std::to_string(i) + ": value " + std::to_string(i) + "\r\n";
    std::string answer = rawExchange(ui.port, ui.request("GET", "/api/tables", headers));
    EXPECT_EQ(answer.rfind("HTTP/1.1 204 No Content\r\n", 0), 0u) << answer;
    EXPECT_EQ(front.recordsReceived(), 1);
}

TEST(ProxyTls, AnUploadReachesThePosServerWhole) {
    const std::string upload = pattern(300000);
    struct row {
        const char* name;
        std::string headers;
        std::string body; // as the page sends it
    } rows[] = {
        {"content-length", "Content-Length: " + std::to_string(upload.size()) + "\r\n", upload},
        {"chunked, after 100 Continue", "Transfer-Encoding: chunked\r\nExpect: 100-continue\r\n",
         chunked(upload, 7000)},
    };
    scriptedServer pos([&](int fd, const std::string& head) {
        std::string body;
        if (headerValue(head, "Transfer-Encoding") == "chunked")
            body = readChunkedBody(fd).first;
        else
            body = readExactly(fd, std::stoul(headerValue(head, "Content-Length")));
        const std::string verdict = body == upload ? "whole" : "not the upload";
        // Not kept: the next call must not find this connection ending in the pool (a POST is
        // not tried again).
        writeAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                         std::to_string(verdict.size()) + "\r\n\r\n" + verdict);
    });
    tlsFront front(pos.port());
    secureUi ui(front);
    ASSERT_NE(ui.port, 0);
    for (const row& r : rows) {
        std::string answer = rawExchange(
            ui.port,
            ui.request("POST", "/api/upload", r.headers + "Connection: close\r\n") + r.body, 10s);
        EXPECT_EQ(bodyOf(answer), "whole") << r.name << ": " << answer.substr(0, 200);
    }
}

TEST(ProxyTls, EventsReachThePageOneByOne) {
    constexpr int events = 3;
    std::atomic<int> pageHas{0};
    std::atomic<bool> oneByOne{true};
    // Each event is written only once the page has the one before: an event held back anywhere
    // on the way (a TLS record, a buffer) holds every later one too.
    scriptedServer pos([&](int fd, const std::string&) {
        writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                     "Transfer-Encoding: chunked\r\n\r\n");
        for (int i = 1; i <= events; ++i) {
            writeAll(fd, chunk("data: " + std::to_string(i) + "\n\n"));
            if (!eventually([&] { return pageHas.load() >= i; }))
                oneByOne = false;
        }
        writeAll(fd, "0\r\n\r\n");
    });
    tlsFront front(pos.port());
    secureUi ui(front);
    ASSERT_NE(ui.port, 0);
    rawConnection page(ui.port);
    ASSERT_TRUE(page.send(ui.request("GET", "/api/events")));
    for (int i = 1; i <= events; ++i) {
        ASSERT_TRUE(page.readUntil("data: " + std::to_string(i) + "\n\n")) << page.received();
        pageHas = i;
    }
    EXPECT_TRUE(page.readToClose());
    EXPECT_TRUE(oneByOne);
    EXPECT_EQ(bodyOf(page.received()), "data: 1\n\ndata: 2\n\ndata: 3\n\n");
}

TEST(ProxyTls, AConnectionKeptInThePoolIsUsedAgain) {
    scriptedServer pos([](int fd, std::string head) {
        for (; !head.empty(); head = readHead(fd)) {
            const std::string body = pathOf(head);
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                             "\r\n\r\n" + body);
        }
    });
    tlsFront front(pos.port());
    secureUi ui(front);
    ASSERT_NE(ui.port, 0);
    rawConnection page(ui.port);
    ASSERT_TRUE(page.send(ui.request("GET", "/api/first", "")));
    ASSERT_TRUE(page.readUntil("/api/first")) << page.received();
    ASSERT_TRUE(page.send(ui.request("GET", "/api/second")));
    EXPECT_TRUE(page.readToClose());
    EXPECT_NE(page.received().find("\r\n\r\n/api/second"), std::string::npos) << page.received();
    EXPECT_EQ(front.connections(), 1);
    EXPECT_EQ(pos.connections(), 1);
}

TEST(ProxyTls, AnUpgradedConnectionJoinsBothSidesByteForByte) {
    scriptedServer pos([](int fd, const std::string& head) {
        if (headerValue(head, "Upgrade") != "tormo-echo") {
            writeAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        // The greeting travels in the same write as the 101: it must not be lost.
        writeAll(fd, "HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\n"
                     "Upgrade: tormo-echo\r\n\r\nhello|");
        std::string received;
        char buffer[256];
        ssize_t n;
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            received.append(buffer, static_cast<size_t>(n));
            writeAll(fd, std::string(buffer, static_cast<size_t>(n)));
        }
        // The page has ended its side; this side still talks.
        writeAll(fd, "|bye:" + received);
    });
    tlsFront front(pos.port());
    secureUi ui(front);
    ASSERT_NE(ui.port, 0);
    rawConnection page(ui.port);
    page.send(ui.request("GET", "/api/ws", "Connection: Upgrade\r\nUpgrade: tormo-echo\r\n") +
              "ping");
    ASSERT_TRUE(page.readUntil("\r\n\r\n")) << page.received();
    EXPECT_EQ(page.received().rfind("HTTP/1.1 101 Switching Protocols\r\n", 0), 0u);
    EXPECT_TRUE(page.readUntil("hello|ping"));
    page.send("pong");
    EXPECT_TRUE(page.readUntil("hello|pingpong"));
    page.shutdownWrite();
    EXPECT_TRUE(page.readToClose());
    EXPECT_NE(page.received().find("hello|pingpong|bye:pingpong"), std::string::npos)
        << page.received();
}

} // namespace
