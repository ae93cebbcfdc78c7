// The upgrade decision: a page's request head re-addressed by rewrite(), and the POS server's
// answer head as the proxy reads it. Two connections are joined byte for byte only when the page
// asked for that upgrade and the POS server switched to the very protocol asked for; the request
// that goes out carries the upgrade's Connection and Upgrade headers exactly when the page asked.
//
// Input: the page's request head, then (after its blank line) the POS server's answer head.
#include "check.hpp"
#include "in_memory_wire.hpp"
#include "net/header_limit.hpp"
#include "net/header_tokens.hpp"
#include "net/target.hpp"
#include "ui/page_socket.hpp"
#include "ui/proxy/answer_head.hpp"
#include "ui/proxy/request_rewrite.hpp"
#include "ui/request_rules.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

const upstreamTarget& posTarget() {
    static const upstreamTarget target = [] {
        auto parsed = parseTarget("http://127.0.0.1:8250");
        FUZZ_CHECK(parsed.has_value());
        return *parsed;
    }();
    return target;
}

// The answer head as readAnswerHead reads it; false when it is none.
bool readAnswer(std::string_view bytes, std::optional<answerParser>& parser) {
    wire::arrivals<beast::flat_buffer> in{bytes, {}, {}};
    for (bool completed = false;; completed = true) {
        parser.emplace();
        parser->header_limit(headerLimit);
        auto ec = wire::parseHead(in, *parser);
        if (!ec)
            return true;
        if (ec != http::error::bad_status || completed || !completeStatusLine(in.buffer))
            return false;
    }
}

void checkOutgoing(const outgoing& out) {
    const auto& message = out.message;
    if (out.upgrade) {
        FUZZ_CHECK(message.count(http::field::connection) == 1 &&
                   message[http::field::connection] == "Upgrade");
        FUZZ_CHECK(message.count(http::field::upgrade) == 1 &&
                   message[http::field::upgrade] == out.upgradeProtocol);
    } else {
        FUZZ_CHECK(message.count(http::field::connection) == 0);
        FUZZ_CHECK(message.count(http::field::upgrade) == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string_view::npos)
        return 0;
    wire::arrivals<pageBuffer> page{bytes.substr(0, headEnd + 4), {}, {}};
    requestParser parser;
    parser.header_limit(headerLimit);
    parser.body_limit(boost::none);
    if (wire::parseHead(page, parser))
        return 0;
    auto target = splitTarget(parser.get().target());
    if (!target)
        return 0;
    static asio::io_context context;
    static pageSocket socket(context.get_executor());
    exchange ex{socket,
                page.buffer,
                parser,
                target->path,
                target->rawPath,
                target->rawQuery,
                tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 50000)};
    bool tooLarge = false;
    auto out = rewrite(ex, posTarget(), tooLarge);
    if (!out)
        return 0;
    checkOutgoing(*out);

    std::vector<std::string> pageTokens;
    for (const auto& field : ex.request())
        if (field.name() == http::field::connection)
            appendTokens(field.value(), pageTokens);
    const std::string_view asked = ex.request()[http::field::upgrade];
    const bool pageAsked = hasToken(pageTokens, "upgrade") && !asked.empty();
    FUZZ_CHECK(out->upgrade == pageAsked);

    std::optional<answerParser> answer;
    if (!readAnswer(bytes.substr(headEnd + 4), answer))
        return 0;
    const auto& head = answer->get();
    const bool joined =
        head.result_int() == 101 && upgradeAccepted(head, out->upgrade, out->upgradeProtocol);
    if (!joined)
        return 0;
    FUZZ_CHECK(pageAsked);
    FUZZ_CHECK(printableAscii(asked));
    FUZZ_CHECK(equalsIgnoringCase(head[http::field::upgrade], asked));
    std::vector<std::string> answerTokens;
    appendTokens(head[http::field::connection], answerTokens);
    FUZZ_CHECK(hasToken(answerTokens, "upgrade"));
    return 0;
}
