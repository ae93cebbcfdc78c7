/*
 * Pure text functions that build the path, query and X-Forwarded-For value of a forwarded request
 * and tell which headers belong to one hop only. Nothing here keeps state between calls. For a
 * path, each side is first brought to a valid escaped form and only then joined, so the slash
 * check works on escaped text.
 */
#include "ui/proxy/proxy_rules.hpp"

#include "net/header_tokens.hpp"
#include "net/url_text.hpp"

#include <array>
#include <cctype>

namespace {

// Whether `raw` is a well-formed escaped path: only characters that may stand unescaped in a
// path, and "%" escapes.
bool validEscapedPath(std::string_view raw) {
    for (size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(raw[i]);
        if (std::isalnum(c))
            continue;
        switch (c) {
        case '-':
        case '_':
        case '.':
        case '~':
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
        case ':':
        case '@':
        case '[':
        case ']':
        case '/':
            continue;
        case '%':
            // Both digits must lie inside the text: "%4" at i = 0 has size 2, so 0 + 2 < 2 fails
            // and the path is refused, while "%41" passes and the loop goes on after its last
            // digit.
            if (i + 2 < raw.size() && std::isxdigit(static_cast<unsigned char>(raw[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(raw[i + 2]))) {
                i += 2;
                continue;
            }
            return false;
        default:
            return false;
        }
    }
    return true;
}

// The raw form is kept only if it also decodes to exactly `decoded`. Keeping it matters for a path
// such as "a%2Fb": decoded it reads "a/b", and the escaped slash can no longer be told from a
// separator. An empty raw form is valid, but loses to a decoded path that is not empty.
std::string escapedForm(std::string_view raw, std::string_view decoded) {
    if (validEscapedPath(raw) && decodePath(raw) == std::string(decoded))
        return std::string(raw);
    return encodePath(decoded);
}

// An empty side counts as having no slash: "" and "/api" give "/api", but "/base" and "" give
// "/base/". With a slash on both sides, "/base/" and "/api" give "/base/api".
std::string joinWithOneSlash(std::string_view a, std::string_view b) {
    bool aSlash = !a.empty() && a.back() == '/';
    bool bSlash = !b.empty() && b.front() == '/';
    if (aSlash && bSlash)
        return std::string(a) + std::string(b.substr(1));
    if (!aSlash && !bSlash)
        return std::string(a) + "/" + std::string(b);
    return std::string(a) + std::string(b);
}

} // namespace

std::string joinPaths(std::string_view targetRaw, std::string_view targetDecoded,
                      std::string_view requestRaw, std::string_view requestDecoded) {
    return joinWithOneSlash(escapedForm(targetRaw, targetDecoded),
                            escapedForm(requestRaw, requestDecoded));
}

std::string joinQueries(std::string_view targetQuery, std::string_view requestQuery) {
    if (!targetQuery.empty() && !requestQuery.empty())
        return std::string(targetQuery) + "&" + std::string(requestQuery);
    return std::string(targetQuery) + std::string(requestQuery);
}

bool isHopByHop(std::string_view name, const std::vector<std::string>& connectionTokens) {
    static constexpr std::array<std::string_view, 9> fixed{"connection",
                                                           "proxy-connection",
                                                           "keep-alive",
                                                           "proxy-authenticate",
                                                           "proxy-authorization",
                                                           "te",
                                                           "trailer",
                                                           "transfer-encoding",
                                                           "upgrade"};
    for (std::string_view hop : fixed)
        if (equalsIgnoringCase(name, hop))
            return true;
    // The Host names the server the page spoke to, on every hop: a Connection header that
    // names it does not take it away.
    if (equalsIgnoringCase(name, "host"))
        return false;
    for (const std::string& token : connectionTokens)
        if (equalsIgnoringCase(name, token))
            return true;
    return false;
}

// Earlier values are taken as they stand, lists included: "a, b" and "c" with client "d" give "a,
// b, c, d". With none, the result is the client's address alone.
std::string forwardedFor(const std::vector<std::string>& earlier, std::string_view clientIp) {
    std::string value;
    for (const std::string& v : earlier)
        value += v + ", ";
    return value + std::string(clientIp);
}

// A space passes, while control bytes, 0x7f and everything above are refused. Empty text passes
// too.
bool printableAscii(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}
