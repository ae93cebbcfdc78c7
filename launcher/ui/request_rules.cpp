/*
 * Both functions judge only the values they are given: one cuts a target at its first question
 * mark and decodes just the path, the other weighs transfer codings by their order.
 */
#include "ui/request_rules.hpp"

#include "net/header_tokens.hpp"
#include "net/url_text.hpp"

std::optional<requestTarget> splitTarget(std::string_view target) {
    if (target.empty() || target[0] != '/')
        return std::nullopt;
    auto question = target.find('?');
    requestTarget split;
    split.rawPath = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
        split.rawQuery = std::string(target.substr(question + 1));
    // Decoded only after the cut, so an escaped question mark stays in the path: "/a%3Fb?c" has
    // the query "c".
    auto decoded = decodePath(split.rawPath);
    if (!decoded)
        return std::nullopt;
    split.path = std::move(*decoded);
    return split;
}

framing requestFraming(const std::vector<std::string_view>& transferEncodings,
                       bool hasContentLength, unsigned version) {
    if (transferEncodings.empty())
        return framing::fine;
    if (hasContentLength || version < 11)
        return framing::badRequest;
    std::vector<std::string> codings;
    for (std::string_view value : transferEncodings)
        appendTokens(value, codings);
    if (codings.empty() || codings.back() != "chunked")
        return framing::badRequest;
    // With the final "chunked" removed, whatever remains is a coding not undone here: "gzip,
    // chunked" leaves "gzip" and gives notImplemented.
    codings.pop_back();
    for (const std::string& coding : codings)
        if (coding == "chunked")
            return framing::badRequest; // chunked twice
    return codings.empty() ? framing::fine : framing::notImplemented;
}
