#include "ui/proxy/answer_rules.hpp"

#include "net/body_length.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

// A transfer coding as a token, with parameters at most ("gzip", "foo;a=b"): nothing quoted,
// nothing that two readers might split differently.
bool plainCoding(std::string_view coding) {
    constexpr std::string_view allowed = "!#$%&'*+-.^_`|~;= \t";
    return std::all_of(coding.begin(), coding.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               allowed.find(c) != std::string_view::npos;
    });
}

} // namespace

bool answerHasNoBody(unsigned status, bool toHead) {
    return toHead || status == 204 || status == 304 || (status >= 100 && status < 200);
}

answerFit checkAnswer(unsigned status, unsigned answerVersion, const answerCodings& codings,
                      bool toHead, unsigned pageVersion) {
    if (status < 100 || status > 599)
        return answerFit::badStatus;
    // A length no body can have: the page cannot take it as one and would read on to the end of
    // a connection that stays open, waiting for an answer that never ends.
    if (codings.lengthAsRead && *codings.lengthAsRead > maxBodyLength)
        return answerFit::badFraming;
    const auto& list = codings.codings;
    if (list.empty())
        return answerFit::relay;
    // Both a length and codings: which one ends the body? Two readers may well disagree.
    if (codings.hasContentLength || answerVersion < 11)
        return answerFit::badFraming;
    if (!std::all_of(list.begin(), list.end(), plainCoding))
        return answerFit::badFraming;
    const auto chunked = std::count(list.begin(), list.end(), "chunked");
    if (chunked > 1 || (chunked == 1 && list.back() != "chunked"))
        return answerFit::badFraming; // chunked twice, or under another coding
    if (codings.readAsChunked != (chunked == 1))
        return answerFit::badFraming; // the parser would end the body elsewhere
    if (answerHasNoBody(status, toHead))
        return answerFit::relay; // no body to frame: the codings are dropped with the framing
    const bool othersThanChunked = list.size() > static_cast<std::size_t>(chunked);
    if (othersThanChunked && pageVersion < 11)
        return answerFit::badFraming; // an HTTP/1.0 page cannot be told of a transfer coding
    return answerFit::relay;
}

std::string codingsBesideChunked(const answerCodings& codings) {
    std::string joined;
    for (const std::string& coding : codings.codings) {
        if (coding == "chunked")
            continue;
        if (!joined.empty())
            joined += ", ";
        joined += coding;
    }
    return joined;
}

std::optional<std::size_t> missingReasonAt(std::string_view answerStart) {
    // "HTTP/" DIGIT "." DIGIT SP 3DIGIT CRLF
    constexpr std::string_view prefix = "HTTP/";
    constexpr std::size_t statusEnd = 12;
    if (answerStart.size() < statusEnd + 2 || answerStart.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    auto digit = [&](std::size_t at) {
        return std::isdigit(static_cast<unsigned char>(answerStart[at])) != 0;
    };
    if (!digit(5) || answerStart[6] != '.' || !digit(7) || answerStart[8] != ' ' || !digit(9) ||
        !digit(10) || !digit(11))
        return std::nullopt;
    if (answerStart.substr(statusEnd, 2) != "\r\n")
        return std::nullopt;
    return statusEnd;
}
