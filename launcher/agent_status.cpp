#include "agent_status.hpp"

#include "net/url_text.hpp"

#include <nlohmann/json.hpp>
#include <sstream>

namespace {

// Reads a string member the way the agent's record is decoded: missing or null is empty,
// any other type is a decoding failure.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::string{};
    if (!it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace

std::string agentOpenUrl(std::string_view body) {
    nlohmann::json document;
    try {
        // Reads the first JSON value only; whatever follows it is ignored.
        std::istringstream in{std::string(body)};
        in >> document;
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    if (document.is_null())
        return {};
    if (!document.is_object())
        return {};
    auto apps = document.find("apps");
    if (apps == document.end() || apps->is_null())
        return {};
    if (!apps->is_array())
        return {};
    // The whole record must decode before any entry is taken.
    std::string found;
    for (const auto& app : *apps) {
        if (app.is_null())
            continue;
        if (!app.is_object())
            return {};
        auto slug = stringMember(app, "slug");
        auto state = stringMember(app, "state");
        auto openUrl = stringMember(app, "openUrl");
        if (!slug || !state || !openUrl)
            return {};
        if (found.empty() && *slug == "tormo" && !openUrl->empty())
            found = trimTrailingSlashes(*openUrl);
    }
    return found;
}

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that may continue a number or a word (true, false, null) once begun.
bool continuesScalar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' ||
           c == '-' || c == '.';
}

} // namespace

std::optional<std::size_t> firstJsonValueEnd(std::string_view text) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF"; // the parser skips one
    std::size_t i = 0;
    if (text.size() < byteOrderMark.size() && byteOrderMark.substr(0, text.size()) == text)
        return std::nullopt;
    if (text.substr(0, byteOrderMark.size()) == byteOrderMark)
        i = byteOrderMark.size();
    while (i < text.size() && isJsonSpace(text[i]))
        ++i;
    if (i == text.size())
        return std::nullopt;
    const char first = text[i];
    if (first != '{' && first != '[' && first != '"') {
        if (!continuesScalar(first))
            return i; // not a value at all: nothing more will make it one
        while (i < text.size() && continuesScalar(text[i]))
            ++i;
        return i < text.size() ? std::optional(i) : std::nullopt;
    }
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            if (!inString && depth == 0)
                return i + 1; // a string standing alone
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
    }
    return std::nullopt;
}
