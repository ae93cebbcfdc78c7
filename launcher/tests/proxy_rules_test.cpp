/*
 * Calls the proxy's text rules directly, with no socket or server in between: joining the base
 * URL's path and query to the page's, choosing the headers that stop at the proxy, and building
 * the forwarded-for value. The hop-by-hop test runs in two steps, because the tokens collected
 * from the Connection values are then handed to the header check. The tests share no state and can
 * run in any order.
 */
#include "net/header_tokens.hpp"
#include "ui/proxy/proxy_rules.hpp"

#include <gtest/gtest.h>

namespace {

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
    // The decoded forms go in beside the raw ones, but the result is in the escaped form: "/p%2Fq"
    // with "/api/x" gives "/p%2Fq/api/x", not "/p/q/api/x".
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
    std::vector<std::string> tokens;
    appendTokens("keep-alive, X-Private ,Upgrade", tokens);
    // A second Connection line adds to the same list. Tokens are trimmed and put in lower case, so
    // " X-Private " is stored as "x-private".
    appendTokens("x-other, Host", tokens);
    EXPECT_EQ(tokens,
              (std::vector<std::string>{"keep-alive", "x-private", "upgrade", "x-other", "host"}));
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
    EXPECT_EQ(forwardedFor({}, "127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(forwardedFor({"10.1.1.1"}, "127.0.0.1"), "10.1.1.1, 127.0.0.1");
    EXPECT_EQ(forwardedFor({"10.1.1.1, 10.2.2.2", "10.3.3.3"}, "127.0.0.1"),
              "10.1.1.1, 10.2.2.2, 10.3.3.3, 127.0.0.1");
    // 0x7f is the first value above the printable range 0x20 to 0x7e, and bytes from 0x80 up are
    // refused as well.
    EXPECT_FALSE(printableAscii("web\x7fsocket"));
    EXPECT_FALSE(printableAscii("caf\xc3\xa9"));
    EXPECT_TRUE(printableAscii("websocket/13"));
}

} // namespace
