#pragma once
#include <optional>
#include <string>
#include <string_view>

// Percent-decodes a URL path; nullopt when a "%" is not followed by two hex digits.
std::optional<std::string> decodePath(std::string_view raw);

// Percent-encodes a decoded path for a Location header: unreserved characters and
// "$&+,/:;=@" stay as they are, everything else is escaped.
std::string encodePath(std::string_view path);

// Escapes the five characters that matter inside HTML text and attribute values.
std::string escapeHtml(std::string_view text);

// Removes every trailing "/".
inline std::string trimTrailingSlashes(std::string text) {
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}
