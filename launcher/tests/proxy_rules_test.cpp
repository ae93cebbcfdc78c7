/*
 * Checks the rules the proxy applies to a message as plain functions, with no socket involved: how
 * a head is written out, how the target's path and query join the page's, which headers stop at
 * the proxy and what the forwarded-for value becomes. The head test writes each message twice,
 * once through headText::append and once through Beast's own serializer, so the expected bytes
 * come from the library and not from a hand-made copy. The other tests compare return values with
 * fixed ones. No test shares state with another, so their order does not matter.
 */
#include "net/header_tokens.hpp"
#include "ui/proxy/head_text.hpp"
#include "ui/proxy/proxy_rules.hpp"

#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/serializer.hpp>
#include <gtest/gtest.h>

namespace {

namespace http = boost::beast::http;

// The head as Beast's serializer writes it.
template <bool isRequest>
std::string serializedHead(http::message<isRequest, http::empty_body>& m) {
    http::serializer<isRequest, http::empty_body> serializer(m);
    // With split on, the serializer hands out the head apart from the body, so is_header_done
    // turns true once the head alone is consumed.
    serializer.split(true);
    std::string out;
    boost::beast::error_code ec;
    while (!serializer.is_header_done() && !ec) {
        serializer.next(ec, [&](boost::beast::error_code&, const auto& buffers) {
            for (auto buffer : boost::beast::buffers_range_ref(buffers))
                out.append(static_cast<const char*>(buffer.data()), buffer.size());
            // The serializer moves on only by what is consumed; without this call the same buffers
            // would come again and the loop would not end.
            serializer.consume(boost::beast::buffer_bytes(buffers));
        });
    }
    return out;
}

TEST(ProxyRules, HeadsWrittenInOneWriteAreTheBytesBeastWouldWrite) {
    const std::pair<const char*, const char*> fields[] = {
        {"Host", "pos.lan:8080"}, {"X-Custom", "a, b"}, {"accept", ""}, {"Cookie", "s=1; t=2"}};
    // The empty target leaves nothing between the two spaces of the request line; 10 and 11 mean
    // HTTP/1.0 and HTTP/1.1.
    struct {
        const char* method;
        const char* target;
        unsigned version;
    } requests[] = {{"GET", "/api/tables/12?x=1", 11},
                    {"PURGE", "/api/cache", 11},
                    {"DELETE", "/", 10},
                    {"GET", "", 11}};
    for (const auto& c : requests) {
        http::request<http::empty_body> request;
        request.method_string(c.method);
        request.target(c.target);
        request.version(c.version);
        for (const auto& [name, value] : fields)
            request.insert(name, value);
        std::string ours;
        headText::append(ours, request);
        EXPECT_EQ(ours, serializedHead(request)) << c.method << " " << c.target;
    }
    // With an empty reason Beast writes its own phrase for the status, such as Not Found for 404,
    // while a given one like Fine replaces it. 299 and 599 have no standard phrase, so they
    // compare the fallback text.
    struct {
        unsigned status;
        const char* reason;
        unsigned version;
    } answers[] = {{200, "", 11}, {404, "", 10}, {200, "Fine", 11}, {299, "", 11}, {599, "", 11}};
    for (const auto& c : answers) {
        http::response<http::empty_body> answer;
        answer.result(c.status);
        answer.reason(c.reason);
        answer.version(c.version);
        for (const auto& [name, value] : fields)
            answer.insert(name, value);
        answer.content_length(39);
        std::string ours;
        headText::append(ours, answer);
        EXPECT_EQ(ours, serializedHead(answer)) << c.status << " " << c.reason;
    }
}

// Both forms are passed because the decoded path cannot tell an escaped slash from a real one:
// /api/a%2Fb decodes to /api/a/b but must come out as /api/a%2Fb.
TEST(ProxyRules, PathsJoinWithExactlyOneSlashInTheirEscapedForms) {
    struct {
        const char* targetRaw;
        const char* targetDecoded;
        const char* requestRaw;
        const char* requestDecoded;
        const char* joined;
    } cases[] = {
        {"", "", "/api/tables/7", "/api/tables/7", "/api/tables/7"},
        {"/pos", "/pos", "/api/menu", "/api/menu", "/pos/api/menu"},
        {"/pos/", "/pos/", "/api/menu", "/api/menu", "/pos/api/menu"},
        {"/pos", "/pos", "api/menu", "api/menu", "/pos/api/menu"},
        {"/pos/", "/pos/", "api/menu", "api/menu", "/pos/api/menu"},
        {"", "", "/api/a%2Fb", "/api/a/b", "/api/a%2Fb"}, // an escaped slash stays one
        {"/p%2Fq", "/p/q", "/api/x", "/api/x", "/p%2Fq/api/x"},
        {"/p%20q/", "/p q/", "/api/x", "/api/x", "/p%20q/api/x"},
        {"/pos", "/pos", "/api/caf\xc3\xa9", "/api/caf\xc3\xa9",
         "/pos/api/caf%C3%A9"}, // raw bytes: escaped afresh
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinPaths(c.targetRaw, c.targetDecoded, c.requestRaw, c.requestDecoded), c.joined)
            << c.targetRaw << " + " << c.requestRaw;
}

TEST(ProxyRules, QueriesJoinWithAnAmpersandOnlyBetweenTwo) {
    EXPECT_EQ(joinQueries("k=v", "y=2"), "k=v&y=2");
    EXPECT_EQ(joinQueries("", "y=2"), "y=2");
    EXPECT_EQ(joinQueries("k=v", ""), "k=v");
    EXPECT_EQ(joinQueries("", ""), "");
}

TEST(ProxyRules, HopByHopHeadersIncludeThoseTheConnectionHeaderNames) {
    // Each call adds to what the list already holds, as when a message has two Connection headers.
    // Tokens are trimmed and put in lower case.
    std::vector<std::string> tokens;
    appendTokens("keep-alive, X-Private ,Upgrade", tokens);
    appendTokens("x-other, Host", tokens);
    EXPECT_EQ(tokens,
              (std::vector<std::string>{"keep-alive", "x-private", "upgrade", "x-other", "host"}));
    // X-Private and X-OTHER count just because the tokens name them, and the comparison ignores
    // case.
    for (const char* name : {"Connection", "proxy-connection", "Keep-Alive", "Proxy-Authenticate",
                             "Proxy-Authorization", "TE", "Trailer", "Transfer-Encoding", "Upgrade",
                             "X-Private", "X-OTHER"})
        EXPECT_TRUE(isHopByHop(name, tokens)) << name;
    // The Host names the server the page spoke to; no Connection header takes it away.
    for (const char* name :
         {"Authorization", "Content-Type", "X-Forwarded-For", "Trailers", "Host", "host"})
        EXPECT_FALSE(isHopByHop(name, tokens)) << name;
}

TEST(ProxyRules, ForwardedForAndProtocolNames) {
    // The page's address goes last, behind the earlier values in their order, whether those came
    // in one header or in several.
    EXPECT_EQ(forwardedFor({}, "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(forwardedFor({"10.1.1.1"}, "127.0.0.1"), "10.1.1.1, 127.0.0.1");
    EXPECT_EQ(forwardedFor({"10.1.1.1, 10.2.2.2", "10.3.3.3"}, "127.0.0.1"),
              "10.1.1.1, 10.2.2.2, 10.3.3.3, 127.0.0.1");
    // 0x7f is the DEL control, one past the last printable ASCII character.
    EXPECT_FALSE(printableAscii("web\x7fsocket"));
    EXPECT_FALSE(printableAscii("caf\xc3\xa9"));
    EXPECT_TRUE(printableAscii("websocket/13"));
}

} // namespace
