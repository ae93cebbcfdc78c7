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

// A complete answer of the file handlers. It owns its body, or points into memory that
// outlives every answer (the files carried inside the executable); never into another answer,
// so it can be copied and moved freely.
class fileAnswer {
  public:
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // Content-Length is set here

    void set(std::string name, std::string value);
    std::optional<std::string> get(std::string_view name) const;

    std::string_view body() const;
    // Takes the bytes and sets Content-Length.
    void setBody(std::string bytes);
    // Points at bytes that outlive the answer, and sets Content-Length.
    void setLastingBody(std::string_view bytes);
    // Keeps `length` bytes of the body from `start` on (within it), and sets Content-Length.
    void keepPart(std::size_t start, std::size_t length);
    // No body, and no Content-Length.
    void clearBody();

  private:
    std::string owned_;
    std::string_view lasting_; // used when owned_ is not
    bool isLasting_ = false;
    std::size_t start_ = 0;
    std::size_t length_ = 0;
};

// Serves `request` from `tree` as a static file server: content type, length, single and
// multiple byte ranges, conditional requests by modification time where the tree has one,
// HEAD, the redirect of a folder to its path with a trailing "/", and a listing of a folder
// without index.html.
fileAnswer serveFromTree(const fileTree& tree, const fileRequest& request);
