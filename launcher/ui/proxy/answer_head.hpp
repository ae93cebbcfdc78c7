#pragma once
// The head of the POS server's answer as the page gets it, and what the answer rules need from
// it. Beast only: the fuzz targets take these as they are.
#include "net/connection_header.hpp"
#include "net/header_tokens.hpp"
#include "net/http_date.hpp"
#include "ui/proxy/answer_rules.hpp"
#include "ui/proxy/proxy_rules.hpp"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <cstring>
#include <string>
#include <vector>

namespace beast = boost::beast;
namespace http = beast::http;

using answerParser = http::response_parser<http::buffer_body>;

// The transfer codings and length that an answer's head declares.
inline answerCodings codingsOf(const http::fields& head) {
    answerCodings codings;
    for (const auto& field : head) {
        if (field.name() == http::field::transfer_encoding)
            appendTokens(field.value(), codings.codings);
        else if (field.name() == http::field::content_length)
            codings.hasContentLength = true;
    }
    return codings;
}

// The same for the answer a parser holds, with what the parser made of its codings and length.
inline answerCodings codingsOf(const answerParser& parser) {
    answerCodings codings = codingsOf(parser.get());
    codings.readAsChunked = parser.chunked();
    if (const auto length = parser.content_length())
        codings.lengthAsRead = *length;
    return codings;
}

// Completes a status line without a reason phrase at the start of `buffer` with the space
// before its (empty) phrase; false when the buffer starts otherwise.
inline bool completeStatusLine(beast::flat_buffer& buffer) {
    std::string_view bytes(static_cast<const char*>(buffer.data().data()), buffer.size());
    auto at = missingReasonAt(bytes);
    if (!at)
        return false;
    const std::size_t size = buffer.size();
    buffer.prepare(1);
    buffer.commit(1);
    char* data = static_cast<char*>(buffer.data().data());
    std::memmove(data + *at + 1, data + *at, size - *at);
    data[*at] = ' ';
    return true;
}

// Makes the POS server's answer head the page's, in place: no header that is the POS server's
// connection's own (hop-by-hop, or named by its Connection header), the standard reason phrase,
// the page's version, and the body framed for the page. Returns whether a body follows. The
// transfer codings besides "chunked" go on as declared: the body is passed on as it came.
inline bool prepareRelayedHead(http::response<http::buffer_body>& response,
                               const answerParser& parser, unsigned pageVersion, bool toHead,
                               bool& keepAlive) {
    const unsigned status = response.result_int();
    const bool noBody = answerHasNoBody(status, toHead);
    // The length the POS server declared (for HEAD: what GET would send) passes as it is when
    // there is no body; a 1xx or 204 answer has none, whatever the POS server said.
    std::string declaredLength;
    if (noBody && status >= 200 && status != 204)
        declaredLength = response[http::field::content_length];
    const answerCodings codings = codingsOf(response);
    const std::vector<std::string> connectionTokens = connectionTokensOf(response);
    for (auto field = response.begin(); field != response.end();) {
        if (isHopByHop(field->name_string(), connectionTokens) ||
            field->name() == http::field::content_length)
            field = response.erase(field);
        else
            ++field;
    }
    response.version(pageVersion);
    response.reason({}); // the standard phrase of the status, as in every answer we write
    if (response.count(http::field::date) == 0)
        response.set(http::field::date, httpDate());

    if (noBody) {
        if (!declaredLength.empty())
            response.set(http::field::content_length, declaredLength);
    } else if (parser.content_length()) {
        response.content_length(*parser.content_length());
    } else if (pageVersion >= 11) {
        // Chunked or close-delimited upstream: chunked to the page, after the other codings.
        const std::string others = codingsBesideChunked(codings);
        if (!others.empty())
            response.set(http::field::transfer_encoding, others);
        response.chunked(true);
    } else {
        keepAlive = false; // an HTTP/1.0 page reads to the end of the connection
    }
    response.keep_alive(keepAlive);
    return !noBody;
}

// Whether a 101 answer accepts the upgrade the page asked for: the same protocol, named in
// printable ASCII, and the Connection header saying "upgrade".
inline bool upgradeAccepted(const http::fields& answer, bool upgradeAsked,
                            std::string_view askedProtocol) {
    std::vector<std::string> tokens;
    appendTokens(answer[http::field::connection], tokens);
    std::string_view protocol = answer[http::field::upgrade];
    return upgradeAsked && hasToken(tokens, "upgrade") && printableAscii(protocol) &&
           equalsIgnoringCase(protocol, askedProtocol);
}
