#pragma once
#include "err_string.hpp"

#include <string>

// A parsed base URL of the POS server (or any URL the launcher sends requests to).
struct upstreamTarget {
    std::string scheme;    // lower case; may be empty when the text had none
    std::string host;      // for connecting: no brackets around an IPv6 address
    std::string port;      // explicit, or the scheme's default
    std::string authority; // host and port as written in the URL, for a Host header
    std::string path;      // decoded
    std::string rawPath;   // as written (escaped)
    std::string rawQuery;  // as written, without "?"
};

// Parses a URL or relative reference; the error says why the text is not one. A text that
// parses but names no server (no scheme) still succeeds; requests to it then fail one by one.
result<upstreamTarget> parseTarget(const std::string& text);
