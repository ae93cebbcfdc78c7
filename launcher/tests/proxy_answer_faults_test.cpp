// Answers the POS server should not send, and a request no body can follow, through the proxy on
// real loopback sockets: what reaches the page is either a well-framed answer that says what the
// POS server said, or the proxy's 502.
#include "net_helpers.hpp"
#include "ui/server.hpp"

#include <boost/beast/http.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace http = boost::beast::http;

// Compared byte for byte with the body of the proxy's own 502, so a change to that message must be
// made here too.
const std::string errorBody = R"({"message":"Kassa serveri (tormod) javob bermadi"})";

// The UI server in this process, stopped when the test's copy goes.
struct loopbackUi {
    // A failed start leaves port at 0 and server empty; each test asserts on the port before it
    // sends anything.
    explicit loopbackUi(const std::string& baseUrl) {
        auto started = startUIWith(baseUrl, activity);
        if (started) {
            port = started->port();
            server.emplace(std::move(*started));
        }
    }
    // A whole header line with its line end, ready to be spliced into a request. The port is known
    // only once the server has started.
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }
    uiActivity activity; // outlives the server below
    std::optional<uiServer> server;
    int port = 0;
};

// What the page read, parsed as a browser would; `rest` is what followed the one answer.
struct pageAnswer {
    http::response<http::string_body> message;
    bool whole = false;
    std::string rest;
};

// Feeds all the bytes to the parser in one go and keeps what it did not consume. When whole is
// false the message may be partial, so the tests assert whole before they look at the rest.
pageAnswer parseAnswer(const std::string& bytes) {
    http::response_parser<http::string_body> parser;
    // Without eager, put would return after the header and leave the body unparsed.
    parser.eager(true);
    boost::beast::error_code ec;
    std::size_t used = parser.put(boost::asio::buffer(bytes), ec);
    // Only a body with neither chunks nor a length may end with the connection. One that declares
    // 5 bytes and brings 3 gets no put_eof and stays not whole, so a cut answer is not mistaken
    // for a complete one.
    if (!ec && !parser.is_done() && parser.is_header_done() && !parser.chunked() &&
        !parser.content_length())
        parser.put_eof(ec); // a body that ran to the end of the connection
    pageAnswer answer;
    answer.whole = !ec && parser.is_done();
    answer.message = parser.release();
    // The parser stops at the end of the first message, so a second answer sent after it lands
    // here.
    answer.rest = bytes.substr(used);
    return answer;
}

// Each row gets its own POS server and its own proxy, so no pooled connection or count carries
// over from one row to the next.
TEST(ProxyAnswerFaults, AnAnswerIsRelayedWellFramedOrBecomesA502) {
    struct row {
        const char* name;
        // Written to the socket as it stands, whatever the request was.
        std::string posAnswer;
        unsigned status;                   // what the page gets; 502 is the proxy's own
        std::string body;                  // the body the page reads, its framing undone
        std::string transferEncoding = ""; // what the page is told
        const char* pageVersion = "1.1";
    };
    // Compressed bytes as a coding leaves them, with what would end a chunked body inside.
    const std::string gzipBytes = std::string("\x1f\x8b\x08", 3) + '\0' + "zipped\r\n0\r\n\r\n";
    // The chunk size 11 is hexadecimal: gzipBytes has 3 + 1 + 6 + 7 = 17 bytes, and the size must
    // follow any change to them. Chunked has to be the last coding and appear once, and a coding
    // may not stand beside a length. An HTTP/1.0 page cannot read chunks, so plain chunked reaches
    // it without that header, while gzip, chunked becomes a 502.
    row rows[] = {
        {"status 000", "HTTP/1.1 000 Nothing\r\nContent-Length: 2\r\n\r\n{}", 502, errorBody},
        {"status 099", "HTTP/1.1 099 Early\r\nContent-Length: 2\r\n\r\n{}", 502, errorBody},
        {"status 600", "HTTP/1.1 600 Beyond\r\nContent-Length: 2\r\n\r\n{}", 502, errorBody},
        {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\n{}", 200, "{}"},
        {"no reason phrase, 404",
         "HTTP/1.1 404\r\nContent-Type: application/json\r\nContent-Length: 5\r\n\r\n{\"a\"}", 404,
         "{\"a\"}"},
        {"an empty reason phrase", "HTTP/1.1 201 \r\nContent-Length: 2\r\n\r\n{}", 201, "{}"},
        {"gzip, chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n11\r\n" + gzipBytes +
             "\r\n0\r\n\r\n",
         200, gzipBytes, "gzip, chunked"},
        {"gzip then chunked on two lines",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5\r\nabcde\r\n0\r\n\r\n",
         200, "abcde", "gzip, chunked"},
        {"gzip to the end of the connection",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nConnection: close\r\n\r\nzipped", 200,
         "zipped", "gzip, chunked"},
        {"chunked, gzip",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 502,
         errorBody},
        {"chunked twice",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n",
         502, errorBody},
        {"a coding beside a length",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 5\r\n\r\nabcde", 502,
         errorBody},
        {"gzip, chunked to an HTTP/1.0 page",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 502,
         errorBody, "", "1.0"},
        {"chunked to an HTTP/1.0 page",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 200,
         "abcde", "", "1.0"},
    };
    for (const row& r : rows) {
        // Declared before ui and so destroyed after it: the proxy stops while its POS server still
        // exists.
        scriptedServer pos([&](int fd, const std::string&) { writeAll(fd, r.posAnswer); });
        loopbackUi ui(pos.url());
        ASSERT_NE(ui.port, 0);
        // "Connection: close" makes this the only request on the connection, so whatever follows
        // the first answer is a surplus one.
        std::string bytes = rawExchange(ui.port,
                                        std::string("GET /api/floor HTTP/") + r.pageVersion +
                                            "\r\n" + ui.host() + "Connection: close\r\n\r\n",
                                        std::chrono::seconds(30));
        pageAnswer got = parseAnswer(bytes);
        ASSERT_TRUE(got.whole) << r.name << ":\n" << bytes;
        EXPECT_EQ(got.rest, "") << r.name << ": more than one answer";
        EXPECT_EQ(got.message.result_int(), r.status) << r.name << ":\n" << bytes;
        EXPECT_EQ(got.message.body(), r.body) << r.name;
        // A missing header reads as "", which is what rows without a coding expect. Codings sent
        // on two lines must arrive as one value, because the lookup returns just the first line.
        EXPECT_EQ(std::string(got.message[http::field::transfer_encoding]), r.transferEncoding)
            << r.name;
        if (r.status != 502) { // the reason phrase is the status's own
            // A bare "HTTP/1.1 404" from the POS server must therefore arrive as "Not Found", and
            // an empty phrase after 201 as "Created".
            EXPECT_EQ(got.message.reason(), http::obsolete_reason(got.message.result())) << r.name;
        }
        // Polled, since the count may drop a moment after the page has its answer.
        EXPECT_TRUE(eventually([&] { return ui.activity.inflight.load() == 0; })) << r.name;
    }
}

// The border is the largest signed 64-bit number, 2^63 - 1: that length is relayed, one more is a
// 502. Lengths that are negative, contradictory or too big for 64 bits are refused as well.
TEST(ProxyAnswerFaults, AnAnswerLengthNoBodyCanHaveIsALogged502) {
    struct row {
        const char* name;
        std::string lengthLines; // the answer's Content-Length lines, without the last line end
        bool relayed;            // passed on to the page, else the proxy's 502
    };
    row rows[] = {
        {"2^64 - 1", "Content-Length: 18446744073709551615", false},
        {"2^63", "Content-Length: 9223372036854775808", false},
        {"10^19", "Content-Length: 10000000000000000000", false},
        {"2^64, beyond any count", "Content-Length: 18446744073709551616", false},
        {"negative", "Content-Length: -1", false},
        {"two that differ", "Content-Length: 2\r\nContent-Length: 3", false},
        {"2^63 - 1, the longest a body can be", "Content-Length: 9223372036854775807", true},
    };
    for (const row& r : rows) {
        // The body is two bytes whatever length was declared, so the relayed row always breaks off
        // early.
        scriptedServer pos([&](int fd, const std::string&) {
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + r.lengthLines +
                             "\r\n\r\n{}");
        });
        // The proxy runs in this process and logs to its stderr. Capturing starts before the proxy
        // does and ends after it has stopped.
        stderrCapture log;
        loopbackUi ui(pos.url());
        ASSERT_NE(ui.port, 0);
        const std::string bytes = rawExchange(
            ui.port, "GET /api/floor HTTP/1.1\r\n" + ui.host() + "Connection: close\r\n\r\n",
            std::chrono::seconds(30));
        // parseAnswer would not find this answer whole, with 2 bytes of 2^63 - 1, so the raw bytes
        // are searched instead.
        if (r.relayed) {
            // The head as declared; the body breaks off with the POS server's connection.
            EXPECT_EQ(bytes.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.name << ":\n" << bytes;
            // The line end after the digits rules out a match with a longer number.
            EXPECT_NE(bytes.find(r.lengthLines + "\r\n"), std::string::npos) << r.name << bytes;
            continue;
        }
        const std::string line = "tormo: reverse proxy: 502: bad answer while reading the answer "
                                 "from 127.0.0.1:" +
                                 std::to_string(pos.port()) + " (GET /api/floor)\n";
        pageAnswer got = parseAnswer(bytes);
        ASSERT_TRUE(got.whole) << r.name << ":\n" << bytes;
        EXPECT_EQ(got.message.result_int(), 502u) << r.name << ":\n" << bytes;
        EXPECT_EQ(got.message.body(), errorBody) << r.name;
        // The page can have its 502 before the line is captured, hence the polling.
        EXPECT_TRUE(eventually([&] { return log.text().find(line) != std::string::npos; }))
            << r.name << ": " << log.text();
    }
}

// Here the length comes from the page, and the refusal is a 413 given without opening a connection
// to the POS server.
TEST(ProxyAnswerFaults, ARequestLengthNoBodyCanHaveIsRefusedBeforeThePosServer) {
    struct row {
        const char* name;
        std::string length;
        unsigned status; // 0: passed on
    };
    row rows[] = {
        {"2^64 - 1", "18446744073709551615", 413},
        {"2^63", "9223372036854775808", 413},
        {"a small one", "2", 0},
    };
    for (const row& r : rows) {
        scriptedServer pos([](int fd, const std::string&) {
            writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
        });
        loopbackUi ui(pos.url());
        ASSERT_NE(ui.port, 0);
        // Two body bytes follow whatever length is declared. The refusal has to come from the head
        // alone, since the rest of a 2^63 byte body never arrives.
        std::string bytes =
            rawExchange(ui.port,
                        "POST /api/orders HTTP/1.1\r\n" + ui.host() +
                            "Content-Length: " + r.length + "\r\nConnection: close\r\n\r\n{}",
                        std::chrono::seconds(30));
        pageAnswer got = parseAnswer(bytes);
        ASSERT_TRUE(got.whole) << r.name << ":\n" << bytes;
        if (r.status == 0) {
            EXPECT_EQ(got.message.result_int(), 200u) << r.name;
            // One head means that the request was passed on exactly once, with no second try.
            EXPECT_EQ(pos.heads().size(), 1u) << r.name;
        } else {
            EXPECT_EQ(got.message.result_int(), r.status) << r.name << ":\n" << bytes;
            // Stricter than counting heads: even a connection opened and left unused would fail
            // here.
            EXPECT_EQ(pos.connections(), 0) << r.name << ": the request reached the POS server";
        }
    }
}

} // namespace
