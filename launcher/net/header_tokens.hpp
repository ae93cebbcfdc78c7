#pragma once
// Header values as lists of tokens ("Connection: keep-alive, Upgrade"), and the case-insensitive
// comparison that header names and tokens are matched with: the UI server and the reverse proxy
// both read them.
#include <string>
#include <string_view>
#include <vector>

// The comma-separated tokens of one or more header values, trimmed, lower case.
void appendTokens(std::string_view value, std::vector<std::string>& tokens);
bool hasToken(const std::vector<std::string>& tokens, std::string_view token);

// Whether a message of HTTP `version` (10 or 11) leaves its connection open for the next one, by
// the tokens of all of its Connection lines: "close" in any of them ends it, and an HTTP/1.0
// message must have asked for "keep-alive".
bool keepsConnectionOpen(const std::vector<std::string>& connectionTokens, unsigned version);

// Case-insensitive ASCII comparison.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
