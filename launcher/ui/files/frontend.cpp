/*
 * Answers the web app's requests and puts the heartbeat script into its page without loading a
 * page on disk whole. frontendAnswer turns the path into a tree name, falls back to index.html,
 * and builds the page from three pieces around the offset that heartbeatPlace finds. Anything else
 * goes through serveFromTree, and both ways meet at the two headers set last.
 */
#include "ui/files/frontend.hpp"

#include "platform/environment.hpp"
#include "utf8_path.hpp"

namespace {

constexpr std::string_view bodyEnd = "</body>";

} // namespace

std::string withHeartbeat(std::string_view page) {
    std::string result;
    result.reserve(page.size() + heartbeatScript.size());
    size_t at = page.rfind(bodyEnd);
    if (at == std::string_view::npos)
        at = page.size();
    result.append(page.substr(0, at));
    result.append(heartbeatScript);
    result.append(page.substr(at));
    return result;
}

std::uint64_t heartbeatPlace(const fileContent& page) {
    if (auto bytes = page.inMemory()) {
        const std::size_t at = bytes->rfind(bodyEnd);
        return at == std::string_view::npos ? bytes->size() : at;
    }
    std::string window(std::size_t{64} * 1024, '\0');
    // Looks in [from, to), then further back; each step overlaps the last by all but one byte
    // of "</body>", so that one across the seam is found too.
    for (std::uint64_t to = page.size(); to >= bodyEnd.size();) {
        const std::uint64_t from = to > window.size() ? to - window.size() : 0;
        auto n = page.readAt(from, std::span<char>(window.data(), to - from));
        if (!n)
            break;
        const std::size_t at = std::string_view(window.data(), *n).rfind(bodyEnd);
        if (at != std::string_view::npos)
            return from + at;
        if (from == 0)
            break;
        // For a page of 100000 bytes the first window is [34464, 100000) and the next [0, 34470),
        // so a tag starting at 34458 to 34463 is still found.
        to = from + bodyEnd.size() - 1;
    }
    return page.size();
}

fileAnswer frontendAnswer(const fileTree& tree, fileRequest request) {
    std::string name = request.path.substr(request.path.empty() ? 0 : 1);
    if (name.empty())
        name = "index.html";
    if (!validTreeName(name) || !tree.stat(name)) {
        request.path = "/";
        name = "index.html";
    }

    fileAnswer answer;
    // Stays notFound for names other than index.html, which sends them to serveFromTree below.
    result<std::shared_ptr<const fileContent>, treeError> page = treeError::notFound;
    if (name == "index.html")
        page = tree.open(name);
    if (page) {
        answer.set("Content-Type", "text/html; charset=utf-8");
        answer.set("Cache-Control", "no-cache");
        // Offset and size are taken before the move below empties `page`. With 100 bytes and the
        // tag at 80, the pieces are bytes 0 to 79, the script, then the last 20 bytes.
        const std::uint64_t at = heartbeatPlace(**page);
        const std::uint64_t size = (*page)->size();
        answer.setFileBody(std::move(*page));
        answer.setPieces(
            {{{}, true, 0, at}, {std::string(heartbeatScript)}, {{}, true, at, size - at}});
    } else {
        answer = serveFromTree(tree, request);
    }
    answer.set("X-Frame-Options", "DENY");
    answer.set("X-Content-Type-Options", "nosniff");
    return answer;
}

std::unique_ptr<fileTree> chooseWebTree() {
    const std::string folder = getEnv("TORMO_WEB_DIR").value_or("");
    if (!folder.empty())
        return folderTree(pathFromUtf8(folder));
    return embeddedTree(embeddedWebFiles());
}
