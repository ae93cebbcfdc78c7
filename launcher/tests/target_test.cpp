// The POS server's base URL as the proxy reads it.
#include "net/target.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ParseTarget, TheServerAndItsPathPrefix) {
    struct {
        const char* text;
        const char* scheme;
        const char* host;
        const char* port;
        const char* path;
        const char* rawQuery;
    } cases[] = {
        {"http://127.0.0.1:8250", "http", "127.0.0.1", "8250", "", ""},
        {"HTTPS://pos.local/a%20b?k=v", "https", "pos.local", "443", "/a b", "k=v"},
        {"http://[::1]:9000/pos", "http", "::1", "9000", "/pos", ""},
        {"localhost:8250", "localhost", "", "80", "8250", ""}, // parses, names no server
        {"a:b", "a", "", "80", "b", ""},
        {"a:?", "a", "", "80", "", ""}, // once an assertion in debug builds, like those below
        {"ht..:#", "ht..", "", "80", "", ""},
    };
    for (const auto& c : cases) {
        auto parsed = parseTarget(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text;
        EXPECT_EQ(parsed->scheme, c.scheme) << c.text;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
        EXPECT_EQ(parsed->path, c.path) << c.text;
        EXPECT_EQ(parsed->rawQuery, c.rawQuery) << c.text;
    }
}

TEST(ParseTarget, TextsThatAreNoUrlGiveTheSameErrorInEveryBuild) {
    // A scheme followed by a character that cannot begin a path once tripped an assertion of
    // the URL library in debug builds; the release build always answered "leftover".
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a: ", "parse \"a: \": leftover"},
        {"a:[", "parse \"a:[\": leftover"},
        {"a:\\", "parse \"a:\\\": leftover"},
        {"http:{x}", "parse \"http:{x}\": leftover"},
        {"ab:|", "parse \"ab:|\": leftover"},
        {"http: //10.0.0.5", "parse \"http: //10.0.0.5\": leftover"},
        {"http://[::1", "parse \"http://[::1\": mismatch"},
        {"x y", "parse \"x y\": leftover"},
    };
    for (const auto& c : cases) {
        auto parsed = parseTarget(c.text);
        EXPECT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error().text, c.error);
    }
}

} // namespace
