#include "ui/proxy/request_rewrite.hpp"

#include "net/header_tokens.hpp"
#include "ui/proxy/proxy_rules.hpp"

#include <charconv>
#include <vector>

namespace {

// The longest header value a message can hold (Beast keeps lengths, line end included, in 16
// bits); the parser refuses longer ones, but a value we build ourselves must be checked.
constexpr std::size_t maxFieldValue = 65533;

// The page's address as text. An IPv4 address (the page's always is: the server listens on
// 127.0.0.1) is written here: the C library's formatting goes through printf.
std::string addressText(const asio::ip::address& address) {
    if (!address.is_v4())
        return address.to_string();
    std::string text;
    for (unsigned char byte : address.to_v4().to_bytes()) {
        if (!text.empty())
            text += '.';
        char digits[3];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, byte);
        text.append(digits, end);
    }
    return text;
}

} // namespace

std::optional<outgoing> rewrite(const exchange& ex, const upstreamTarget& target, bool& tooLarge) {
    const auto& request = ex.request();
    outgoing out;
    out.message.method_string(request.method_string());
    out.message.version(11);
    std::string path = joinPaths(target.rawPath, target.path, ex.rawPath, ex.path);
    std::string query = joinQueries(target.rawQuery, ex.rawQuery);
    out.message.target(query.empty() ? path : path + "?" + query);

    std::vector<std::string> connectionTokens, teTokens;
    std::vector<std::string> earlierForwardedFor;
    for (const auto& field : request) {
        if (field.name() == http::field::connection)
            appendTokens(field.value(), connectionTokens);
        if (field.name() == http::field::te)
            appendTokens(field.value(), teTokens);
    }
    if (hasToken(connectionTokens, "upgrade") && request.count(http::field::upgrade) > 0) {
        out.upgradeProtocol = std::string(request[http::field::upgrade]);
        out.upgrade = !out.upgradeProtocol.empty();
        if (out.upgrade && !printableAscii(out.upgradeProtocol))
            return std::nullopt; // refused: the protocol name is not a token we can pass on
    }
    for (const auto& field : request) {
        std::string_view name = field.name_string();
        if (isHopByHop(name, connectionTokens) || field.name() == http::field::content_length ||
            field.name() == http::field::expect)
            continue;
        if (equalsIgnoringCase(name, "X-Forwarded-For")) {
            earlierForwardedFor.emplace_back(field.value());
            continue;
        }
        out.message.insert(name, field.value());
    }
    if (hasToken(teTokens, "trailers"))
        out.message.set(http::field::te, "trailers");
    if (out.upgrade) {
        out.message.set(http::field::connection, "Upgrade");
        out.message.set(http::field::upgrade, out.upgradeProtocol);
    }
    std::string forwarded = forwardedFor(earlierForwardedFor, addressText(ex.peer.address()));
    if (forwarded.size() > maxFieldValue) {
        tooLarge = true; // several long ones folded into one: more than a header can hold
        return std::nullopt;
    }
    out.message.set("X-Forwarded-For", forwarded);

    // Framing: a declared length of zero goes without a body; otherwise the body streams
    // through with the length it declared, or chunked.
    const auto& parser = ex.parser;
    if (parser.chunked()) {
        out.hasBody = true;
        out.message.chunked(true);
    } else if (parser.content_length() && *parser.content_length() > 0) {
        out.hasBody = true;
        out.message.content_length(*parser.content_length());
    } else if (request.method() != http::verb::get && request.method() != http::verb::head) {
        out.message.content_length(0);
    }
    return out;
}
