#pragma once
#include "ui/file_tree.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A request as the file handlers need it.
struct fileRequest {
    std::string method;                                       // "GET", "HEAD", ...
    std::string path;                                         // decoded and already clean
    std::string rawQuery;                                     // without "?"
    std::function<std::string_view(std::string_view)> header; // "" when absent
};

// A complete answer of the file handlers.
struct fileAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // Content-Length is set here
    std::string storage;   // owns the body when it had to be read or built
    std::string_view body; // points into storage or into the tree's own memory

    // A copy or a moved answer points its body into its own storage: a short body lives inside
    // the string object itself, and would otherwise be left behind with the old answer.
    fileAnswer() = default;
    fileAnswer(const fileAnswer& other);
    fileAnswer(fileAnswer&& other) noexcept;
    fileAnswer& operator=(const fileAnswer& other);
    fileAnswer& operator=(fileAnswer&& other) noexcept;

    void set(std::string name, std::string value);
    std::optional<std::string> get(std::string_view name) const;
    void setBody(std::string bytes); // takes ownership and sets Content-Length
};

// Serves `request` from `tree` as a static file server: content type, length, single and
// multiple byte ranges, conditional requests by modification time where the tree has one,
// HEAD, the redirect of a folder to its path with a trailing "/", and a listing of a folder
// without index.html.
fileAnswer serveFromTree(const fileTree& tree, const fileRequest& request);

// HTTP dates (RFC 9110): formatting, and parsing of the three accepted forms.
std::string formatHttpDate(std::int64_t secondsSinceEpoch);
std::optional<std::int64_t> parseHttpDate(std::string_view text);
