#pragma once
#include "ui/files/file_tree.hpp"

#include <cstdint>
#include <functional>
#include <memory>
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

// A complete answer of the file handlers. Its body is made of pieces: text it holds, and
// stretches of the file it keeps open, read only as the answer is written. An answer holds no
// file's bytes (nor the tree's memory, where they are); it can be copied and moved freely, and
// must not outlive the tree it came from.
class fileAnswer {
  public:
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // Content-Length is set here

    void set(std::string name, std::string value);
    std::optional<std::string> get(std::string_view name) const;

    // One piece of the body: `text`, or the stretch of the file from `start` on.
    struct piece {
        std::string text;
        bool fromFile = false;
        std::uint64_t start = 0;
        std::uint64_t length = 0;
    };
    const std::vector<piece>& pieces() const { return pieces_; }
    const std::shared_ptr<const fileContent>& file() const { return file_; }
    std::uint64_t bodySize() const;

    // The whole body, read now (for tests, and for what is known to be small).
    std::string body() const;
    // Takes the bytes and sets Content-Length.
    void setBody(std::string bytes);
    // The whole of `file`, and sets Content-Length.
    void setFileBody(std::shared_ptr<const fileContent> file);
    // The body in `pieces`, of text and of the file already set; sets Content-Length.
    void setPieces(std::vector<piece> pieces);
    // No body, and no Content-Length.
    void clearBody();

  private:
    std::vector<piece> pieces_;
    std::shared_ptr<const fileContent> file_;
};

// Serves `request` from `tree` as a static file server: content type, length, single and
// multiple byte ranges, conditional requests by modification time where the tree has one,
// HEAD, the redirect of a folder to its path with a trailing "/", and a listing of a folder
// without index.html.
fileAnswer serveFromTree(const fileTree& tree, const fileRequest& request);
