#include "ui/mux.hpp"

#include "net/url_text.hpp"

#include <array>
#include <optional>
#include <vector>

namespace {

struct pattern {
    std::string_view text;
    route target;
};

constexpr std::array<pattern, 4> routeTable{{
    {"/api/", route::proxy},
    {"/healthz", route::proxy},
    {"/_alive", route::alive},
    {"/", route::frontend},
}};

bool matches(std::string_view patternText, std::string_view path) {
    if (patternText.back() == '/')
        return path.substr(0, patternText.size()) == patternText;
    return path == patternText;
}

// The longest matching pattern; "/" matches every absolute path.
const pattern& longestMatch(std::string_view path) {
    const pattern* best = &routeTable.back();
    for (const pattern& p : routeTable)
        if (matches(p.text, path) && p.text.size() > best->text.size())
            best = &p;
    return *best;
}

std::string withQuery(std::string_view path, std::string_view rawQuery) {
    std::string location = encodePath(path);
    if (!rawQuery.empty()) {
        location += '?';
        location += rawQuery;
    }
    return location;
}

// Lexical clean of a rooted path, element by element.
std::string cleanRooted(std::string_view path) {
    std::vector<std::string_view> kept;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view element = path.substr(start, end - start);
        if (element == "..") {
            if (!kept.empty())
                kept.pop_back();
        } else if (!element.empty() && element != ".") {
            kept.push_back(element);
        }
        start = end + 1;
    }
    std::string clean;
    for (std::string_view element : kept) {
        clean += '/';
        clean += element;
    }
    return clean.empty() ? "/" : clean;
}

// Whether a path is rooted and has no empty, "." or ".." element (but for a last empty one
// after a closing "/"): most are, and cleaning would leave them as they are.
bool alreadyClean(std::string_view path) {
    if (path.empty() || path[0] != '/')
        return false;
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view element = path.substr(start, end - start);
        if (element.empty() || element == "." || element == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string cleanPath(std::string_view path) {
    if (alreadyClean(path))
        return std::string(path);
    std::string rooted =
        path.empty() || path[0] != '/' ? "/" + std::string(path) : std::string(path);
    std::string clean = cleanRooted(rooted);
    if (rooted.back() == '/' && clean != "/")
        clean += '/';
    return clean;
}

muxDecision routeRequest(std::string_view path, std::string_view rawQuery) {
    std::string clean = cleanPath(path);
    const pattern& found = longestMatch(clean);
    // "/api" has no route of its own but "/api/" has: send the page to the subtree.
    if (found.text != clean && clean.back() != '/') {
        std::string withSlash = clean + '/';
        if (longestMatch(withSlash).text == withSlash)
            return {found.target, withQuery(withSlash, rawQuery)};
    }
    if (clean != path)
        return {found.target, withQuery(clean, rawQuery)};
    return {found.target, {}};
}
