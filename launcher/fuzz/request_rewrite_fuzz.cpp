// A page's request as the proxy passes it on: the head parsed as the UI server parses it and
// held to the same rules, re-addressed by rewrite(), then written with its body piece by piece
// through Beast's serializer as the request is sent. What the POS server would read is parsed
// again, strictly, and must be the page's request: exactly one message with the same method and
// body bytes, the re-addressed target, the Host the page sent, the page's address last in
// X-Forwarded-For, and none of the page's connection headers (hop-by-hop, or named by its
// Connection header) but an upgrade's own.
//
// Input: a flags byte (the relay's piece size), a byte that says where the network splits the
// request, then the request's bytes.
#include "check.hpp"
#include "in_memory_wire.hpp"
#include "net/header_limit.hpp"
#include "net/header_tokens.hpp"
#include "net/target.hpp"
#include "net/url_text.hpp"
#include "ui/page_socket.hpp"
#include "ui/proxy/proxy_rules.hpp"
#include "ui/proxy/request_rewrite.hpp"
#include "ui/request_rules.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The checks the UI server makes before any handler (refusedHead), and the proxy's own.
bool passesTheServer(const http::request<http::buffer_body>& request, const requestParser& parser) {
    if (request.count(http::field::host) > 1 || request.method() == http::verb::connect)
        return false;
    std::vector<std::string_view> codings;
    for (const auto& field : request)
        if (field.name() == http::field::transfer_encoding)
            codings.push_back(field.value());
    if (requestFraming(codings, request.count(http::field::content_length) > 0,
                       request.version()) != framing::fine)
        return false;
    return parser.content_length().value_or(0) <= maxBodyLength;
}

const upstreamTarget& posTarget() {
    static const upstreamTarget target = [] {
        auto parsed = parseTarget("http://127.0.0.1:8250/pos?k=v");
        FUZZ_CHECK(parsed.has_value());
        return *parsed;
    }();
    return target;
}

// Sends the head and the body as sendRequest does; the body as the page sent it (false when it
// broke off).
bool send(wire::arrivals<pageBuffer>& in, exchange& ex, outgoing& out, std::string& posBytes,
          std::string& body, std::size_t pieceSize) {
    wire::sink sink{&posBytes};
    http::request_serializer<http::buffer_body> serializer(out.message);
    out.message.body().data = nullptr;
    out.message.body().more = out.hasBody;
    beast::error_code ec;
    http::write_header(sink, serializer, ec);
    FUZZ_CHECK(!ec);
    if (!out.hasBody)
        return true;
    std::vector<char> piece(pieceSize);
    while (!ex.parser.is_done()) {
        ex.parser.get().body().data = piece.data();
        ex.parser.get().body().size = piece.size();
        beast::error_code readError = wire::parseSome(in, ex.parser);
        if (readError && readError != http::error::need_buffer)
            return false;
        std::size_t got = piece.size() - ex.parser.get().body().size;
        if (got == 0)
            continue;
        body.append(piece.data(), got);
        out.message.body().data = piece.data();
        out.message.body().size = got;
        out.message.body().more = true;
        http::write(sink, serializer, ec);
        FUZZ_CHECK(!ec || ec == http::error::need_buffer);
    }
    out.message.body().data = nullptr;
    out.message.body().size = 0;
    out.message.body().more = false;
    http::write(sink, serializer, ec);
    FUZZ_CHECK(!ec);
    return true;
}

// `pageHost` is the Host of the page's head: reading a chunked body merges its trailer fields
// into the request's, and those are never passed on.
void checkSent(const std::string& posBytes, const std::string& body, const exchange& ex,
               const outgoing& out, const std::vector<std::string>& pageConnectionTokens,
               std::string_view pageHost) {
    http::request_parser<http::string_body> pos;
    pos.eager(true);
    pos.header_limit(headerLimit);
    pos.body_limit(boost::none);
    beast::error_code ec;
    std::size_t used = pos.put(asio::buffer(posBytes), ec);
    FUZZ_CHECK(!ec);
    FUZZ_CHECK(pos.is_done());
    FUZZ_CHECK(used == posBytes.size()); // one message, nothing after it
    const auto& sent = pos.get();
    const auto& request = ex.request();
    FUZZ_CHECK(sent.method_string() == request.method_string());
    FUZZ_CHECK(sent.body() == body);
    if (body.empty() && !out.hasBody && request.method() != http::verb::get &&
        request.method() != http::verb::head)
        FUZZ_CHECK(sent[http::field::content_length] == "0");

    // The target: the POS server's path and query joined to the page's.
    std::string_view target = sent.target();
    auto question = target.find('?');
    FUZZ_CHECK(question != std::string_view::npos);
    auto path = decodePath(target.substr(0, question));
    FUZZ_CHECK(path.has_value() && *path == "/pos" + ex.path);
    FUZZ_CHECK(target.substr(question + 1) == joinQueries("k=v", ex.rawQuery));

    FUZZ_CHECK(sent.count(http::field::host) <= 1 && sent[http::field::host] == pageHost);
    FUZZ_CHECK(sent.count("X-Forwarded-For") == 1);
    std::string_view forwarded = sent["X-Forwarded-For"];
    FUZZ_CHECK(forwarded.size() >= 9 && forwarded.substr(forwarded.size() - 9) == "127.0.0.1");
    FUZZ_CHECK(sent.count(http::field::expect) == 0);
    for (const auto& field : sent) {
        const std::string_view name = field.name_string();
        if (field.name() == http::field::content_length)
            continue; // the framing is the station's own
        if (field.name() == http::field::transfer_encoding) {
            FUZZ_CHECK(field.value() == "chunked");
            continue;
        }
        if (field.name() == http::field::te) {
            FUZZ_CHECK(field.value() == "trailers");
            continue;
        }
        if (out.upgrade && field.name() == http::field::connection) {
            FUZZ_CHECK(field.value() == "Upgrade");
            continue;
        }
        if (out.upgrade && field.name() == http::field::upgrade) {
            FUZZ_CHECK(field.value() == out.upgradeProtocol);
            continue;
        }
        // Nothing the page's connection alone was meant to carry.
        FUZZ_CHECK(!isHopByHop(name, pageConnectionTokens) ||
                   equalsIgnoringCase(name, "X-Forwarded-For"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t pieceSize = std::size_t{1} + data[0] * 3;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t split = bytes.empty() ? 0 : data[1] % (bytes.size() + 1);
    wire::arrivals<pageBuffer> in{bytes.substr(0, split), bytes.substr(split), {}};

    requestParser parser;
    parser.header_limit(headerLimit);
    parser.body_limit(boost::none);
    if (wire::parseHead(in, parser) || !passesTheServer(parser.get(), parser))
        return 0;
    auto target = splitTarget(parser.get().target());
    if (!target)
        return 0;

    static asio::io_context context;
    static pageSocket page(context.get_executor());
    exchange ex{page,
                in.buffer,
                parser,
                target->path,
                target->rawPath,
                target->rawQuery,
                tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 50000)};
    std::vector<std::string> connectionTokens;
    for (const auto& field : ex.request())
        if (field.name() == http::field::connection)
            appendTokens(field.value(), connectionTokens);
    bool tooLarge = false;
    auto out = rewrite(ex, posTarget(), tooLarge);
    if (!out) {
        // Refused only for an upgrade to a protocol name that cannot be passed on, or headers
        // that no longer fit.
        FUZZ_CHECK(tooLarge || !printableAscii(ex.request()[http::field::upgrade]));
        return 0;
    }
    if (out->upgrade)
        FUZZ_CHECK(hasToken(connectionTokens, "upgrade") && printableAscii(out->upgradeProtocol) &&
                   !out->upgradeProtocol.empty());
    const std::string pageHost(ex.request()[http::field::host]);
    std::string posBytes, body;
    if (!send(in, ex, *out, posBytes, body, pieceSize))
        return 0; // the page's body broke off: the POS server gets no end, the call fails
    checkSent(posBytes, body, ex, *out, connectionTokens, pageHost);
    return 0;
}
