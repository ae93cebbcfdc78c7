/*
 * Serves the web app's page from memory with the heartbeat script written into a copy of it.
 * frontendAnswer sends unknown or invalid names to index.html, reads that page through the tree,
 * and leaves other files, or a page that cannot be read, to serveFromTree. The two headers at the
 * end go on whichever answer came out.
 */
#include "ui/frontend.hpp"

#include "platform/environment.hpp"
#include "utf8_path.hpp"

std::string withHeartbeat(std::string_view page) {
    std::string result;
    result.reserve(page.size() + heartbeatScript.size());
    size_t at = page.rfind("</body>");
    if (at == std::string_view::npos)
        at = page.size();
    result.append(page.substr(0, at));
    result.append(heartbeatScript);
    result.append(page.substr(at));
    return result;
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
    std::string storage;
    result<std::string_view, treeError> page = treeError::notFound;
    if (name == "index.html")
        page = tree.read(name, storage);
    if (page) {
        answer.set("Content-Type", "text/html; charset=utf-8");
        answer.set("Cache-Control", "no-cache");
        // withHeartbeat builds a new string, so the answer owns its body and needs nothing from
        // `storage` after the return.
        answer.setBody(withHeartbeat(*page));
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
