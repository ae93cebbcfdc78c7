// The POS server's answer as the proxy takes it and passes it on: the head parsed (a status line
// without a reason completed as on the wire), interim answers skipped, the answer rules, the
// head made the page's, and the body moved piece by piece through Beast's serializer as the
// relay moves it. What the page would read is parsed again, strictly, and must say what the POS
// server said: the same status and body bytes, exactly one message, none of the POS server's
// connection headers, and the transfer codings it declared. An answer that breaks off never
// looks complete to the page.
//
// Input: a flags byte (bit 0: the page spoke HTTP/1.0; bit 1: it asked with HEAD; the high
// bits: the relay's piece size), a byte that says where the network splits the answer, then
// the answer's bytes.
#include "check.hpp"
#include "in_memory_wire.hpp"
#include "net/body_length.hpp"
#include "net/header_limit.hpp"
#include "net/header_tokens.hpp"
#include "ui/proxy/answer_head.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;

// The head as readAnswerHead reads it.
beast::error_code readHead(wire::arrivals<beast::flat_buffer>& in,
                           std::optional<answerParser>& parser, bool toHead) {
    for (bool completed = false;; completed = true) {
        parser.emplace();
        parser->header_limit(headerLimit);
        parser->body_limit(boost::none);
        if (toHead)
            parser->skip(true);
        beast::error_code ec = wire::parseHead(in, *parser);
        if (ec != http::error::bad_status || completed || !completeStatusLine(in.buffer))
            return ec;
    }
}

struct relayed {
    std::string page;      // what the page read
    std::string body;      // the body bytes the POS server's framing carried
    bool complete = false; // the POS server's answer ended properly
};

// Passes the body on as the relay does: pieces of `pieceSize`, never an empty one (it would end
// a chunked body early), the end last.
relayed relay(wire::arrivals<beast::flat_buffer>& in, answerParser& parser, unsigned pageVersion,
              bool toHead, std::size_t pieceSize) {
    relayed out;
    wire::sink sink{&out.page};
    bool keepAlive = true;
    auto& response = parser.get();
    const bool body = prepareRelayedHead(response, parser, pageVersion, toHead, keepAlive);
    http::response_serializer<http::buffer_body> serializer(response);
    beast::error_code ec;
    response.body().data = nullptr;
    response.body().more = body;
    http::write_header(sink, serializer, ec);
    FUZZ_CHECK(!ec);
    if (!body) {
        out.complete = parser.is_done();
        return out;
    }
    std::vector<char> piece(pieceSize);
    while (!parser.is_done()) {
        response.body().data = piece.data();
        response.body().size = piece.size();
        beast::error_code readError = wire::parseSome(in, parser);
        if (readError && readError != http::error::need_buffer)
            return out; // broken off: the page is cut without an end
        std::size_t got = piece.size() - response.body().size;
        if (got == 0)
            continue;
        out.body.append(piece.data(), got);
        response.body().data = piece.data();
        response.body().size = got;
        response.body().more = true;
        http::write(sink, serializer, ec);
        FUZZ_CHECK(!ec || ec == http::error::need_buffer);
    }
    response.body().data = nullptr;
    response.body().size = 0;
    response.body().more = false;
    http::write(sink, serializer, ec);
    FUZZ_CHECK(!ec);
    out.complete = true;
    return out;
}

void checkPage(const relayed& out, const http::response_header<>& posHead,
               const std::vector<std::string>& posConnectionTokens, const answerCodings& posCodings,
               unsigned pageVersion, bool toHead) {
    http::response_parser<http::string_body> page;
    page.eager(true);
    // No body is longer than what the page read: a declared length beyond it is never
    // reserved here (the relay itself streams in pieces).
    page.body_limit(out.page.size());
    if (toHead)
        page.skip(true);
    beast::error_code ec;
    std::size_t used = page.put(asio::buffer(out.page), ec);
    if (!ec && page.is_header_done() && !page.is_done() && !page.chunked() &&
        !page.content_length() && out.complete)
        page.put_eof(ec); // an HTTP/1.0 page reads to the end of the connection
    if (!out.complete) {
        // What broke off must not look complete, unless nothing was missing from what the page
        // could be told (a close-delimited body is complete at any point).
        if (page.is_done() && !ec)
            FUZZ_CHECK(!page.chunked() && !page.content_length());
        return;
    }
    FUZZ_CHECK(!ec);
    FUZZ_CHECK(page.is_done());
    FUZZ_CHECK(used == out.page.size()); // one message, nothing after it
    const auto& answer = page.get();
    FUZZ_CHECK(answer.result_int() == posHead.result_int());
    FUZZ_CHECK(answer.version() == pageVersion);
    if (!toHead && !answerHasNoBody(posHead.result_int(), toHead))
        FUZZ_CHECK(answer.body() == out.body);
    std::vector<std::string> pageTokens;
    for (const auto& field : answer)
        if (field.name() == http::field::connection)
            appendTokens(field.value(), pageTokens);
    for (const auto& field : answer) {
        const std::string_view name = field.name_string();
        // None of the POS server's connection headers; those the station writes itself
        // (framing, connection, date) are its own.
        if (field.name() == http::field::connection ||
            field.name() == http::field::transfer_encoding ||
            field.name() == http::field::content_length || field.name() == http::field::date)
            continue;
        FUZZ_CHECK(!isHopByHop(name, posConnectionTokens));
    }
    for (const std::string& token : pageTokens)
        FUZZ_CHECK(token == "close" || token == "keep-alive");
    const answerCodings pageCodings = codingsOf(answer);
    if (!pageCodings.codings.empty()) {
        FUZZ_CHECK(pageVersion >= 11);
        FUZZ_CHECK(pageCodings.codings.back() == "chunked");
        std::vector<std::string> others(pageCodings.codings.begin(), pageCodings.codings.end() - 1);
        std::vector<std::string> posOthers;
        for (const std::string& coding : posCodings.codings)
            if (coding != "chunked")
                posOthers.push_back(coding);
        FUZZ_CHECK(others == posOthers); // the codings as the POS server declared them
    } else if (!answerHasNoBody(posHead.result_int(), toHead)) {
        // No transfer coding to tell: the POS server declared none besides its framing.
        for (const std::string& coding : posCodings.codings)
            FUZZ_CHECK(coding == "chunked");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const unsigned pageVersion = (data[0] & 1) != 0 ? 10 : 11;
    const bool toHead = (data[0] & 2) != 0;
    const std::size_t pieceSize = std::size_t{1} + (data[0] >> 2) * 3;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t split = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);
    wire::arrivals<beast::flat_buffer> in{bytes.substr(0, split), bytes.substr(split), {}};

    std::optional<answerParser> parser;
    for (;;) {
        if (readHead(in, parser, toHead))
            return 0; // a 502 (or a retry): nothing reaches the page
        const unsigned status = parser->get().result_int();
        if (status == 101 || status < 100 || status >= 200)
            break;
    }
    const auto& head = parser->get();
    if (head.result_int() == 101)
        return 0; // an upgrade: upgrade_fuzz
    const answerCodings codings = codingsOf(*parser);
    const answerFit fit =
        checkAnswer(head.result_int(), head.version(), codings, toHead, pageVersion);
    if (fit == answerFit::badStatus)
        FUZZ_CHECK(head.result_int() < 100 || head.result_int() > 599);
    if (fit != answerFit::relay)
        return 0;
    // A length and codings both, a length no body can have, or chunked anywhere but last, never
    // get this far.
    FUZZ_CHECK(codings.codings.empty() || !codings.hasContentLength);
    FUZZ_CHECK(!codings.lengthAsRead || *codings.lengthAsRead <= maxBodyLength);
    if (parser->chunked())
        FUZZ_CHECK(!codings.codings.empty() && codings.codings.back() == "chunked");

    http::response_header<> posHead = head; // before the relay makes it the page's
    std::vector<std::string> connectionTokens;
    for (const auto& field : head)
        if (field.name() == http::field::connection)
            appendTokens(field.value(), connectionTokens);
    relayed out = relay(in, *parser, pageVersion, toHead, pieceSize);
    checkPage(out, posHead, connectionTokens, codings, pageVersion, toHead);
    return 0;
}
