// A request head as the loopback UI server reads it, and every rule it then meets before a
// handler: parsing (the same guarded steps as on the wire), framing, target split and path
// decoding, the multiplexer, the Host guard and the proxy's re-addressing rules.
#include "check.hpp"
#include "net/header_limit.hpp"
#include "net/header_tokens.hpp"
#include "net/http_read.hpp"
#include "net/url_text.hpp"
#include "ui/host_guard.hpp"
#include "ui/mux.hpp"
#include "ui/proxy/proxy_rules.hpp"
#include "ui/proxy/retry_policy.hpp"
#include "ui/request_rules.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace http = boost::beast::http;

constexpr std::string_view listener = "127.0.0.1:4567";

void checkRouting(const requestTarget& target) {
    muxDecision decision = routeRequest(target.path, target.rawQuery);
    if (decision.location.empty()) {
        // Served as it stands: only a clean path gets this far.
        FUZZ_CHECK(cleanPath(target.path) == target.path);
    } else {
        FUZZ_CHECK(decision.location[0] == '/');
        // Following the redirect must not lead to another one.
        std::string_view location = decision.location;
        auto question = location.find('?');
        auto decoded = decodePath(location.substr(0, question));
        FUZZ_CHECK(decoded.has_value());
        std::string_view query =
            question == std::string_view::npos ? std::string_view{} : location.substr(question + 1);
        FUZZ_CHECK(routeRequest(*decoded, query).location.empty());
    }
}

// The path sent to the POS server decodes to the target's path joined with the page's.
void checkReaddressing(const requestTarget& target) {
    for (auto [raw, decoded] : {std::pair<std::string_view, std::string_view>{"", ""},
                                {"/pos", "/pos"},
                                {"/p%2Fq/", "/p/q/"}}) {
        std::string joined = joinPaths(raw, decoded, target.rawPath, target.path);
        FUZZ_CHECK(!joined.empty() && joined[0] == '/');
        auto back = decodePath(joined);
        FUZZ_CHECK(back.has_value());
        std::string expected(decoded);
        if (!expected.empty() && expected.back() == '/')
            expected.pop_back();
        FUZZ_CHECK(*back == expected + target.path);
    }
    std::string query = joinQueries("k=v", target.rawQuery);
    FUZZ_CHECK(query.size() == 3 + (target.rawQuery.empty() ? 0 : 1 + target.rawQuery.size()));
}

void checkHead(const http::request_parser<http::buffer_body>& parser) {
    const auto& request = parser.get();
    std::vector<std::string_view> codings;
    std::vector<std::string> connectionTokens;
    std::vector<std::string> forwarded;
    for (const auto& field : request) {
        if (field.name() == http::field::transfer_encoding)
            codings.push_back(field.value());
        if (field.name() == http::field::connection)
            appendTokens(field.value(), connectionTokens);
        if (equalsIgnoringCase(field.name_string(), "X-Forwarded-For"))
            forwarded.emplace_back(field.value());
    }
    framing verdict =
        requestFraming(codings, request.count(http::field::content_length) > 0, request.version());
    // What we accept, the parser reads as chunked, and the station frames the body by what the
    // parser read. (The message's own chunked() looks at the first Transfer-Encoding line only:
    // an empty one before "chunked" hides it.)
    if (!codings.empty() && verdict == framing::fine)
        FUZZ_CHECK(parser.chunked());

    std::string_view host = request[http::field::host];
    if (hostAllowed(host, listener))
        FUZZ_CHECK(host == listener || host == "localhost:4567");

    for (const std::string& token : connectionTokens)
        FUZZ_CHECK(!token.empty());
    FUZZ_CHECK(!isHopByHop("Host", connectionTokens));
    for (const auto& field : request)
        (void)isHopByHop(field.name_string(), connectionTokens);
    std::string chain = forwardedFor(forwarded, "127.0.0.1");
    FUZZ_CHECK(chain.size() >= 9 && chain.compare(chain.size() - 9, 9, "127.0.0.1") == 0);
    // A body streams through once: whatever else the request says, it never goes twice.
    const upstreamFailure lostUnanswered{failReason::closed, failStep::sending};
    FUZZ_CHECK(retryPolicy(request, true).decide(lostUnanswered, true) != verdict::retry);
    (void)printableAscii(request[http::field::upgrade]);

    if (auto target = splitTarget(request.target())) {
        checkRouting(*target);
        checkReaddressing(*target);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte says where the bytes are split in two reads, as a network may split them.
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::size_t split = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);

    http::request_parser<http::buffer_body> parser;
    parser.header_limit(headerLimit);
    parser.body_limit(boost::none);
    std::string pending(bytes.substr(0, split));
    boost::beast::error_code ec;
    for (std::string_view next : {bytes.substr(split), std::string_view{}}) {
        if (pending.empty()) { // as on the wire: the parser only ever gets bytes to parse
            pending += next;
            continue;
        }
        std::size_t used = httpRead::putSafely(parser, boost::asio::buffer(pending), ec);
        pending.erase(0, used);
        if (parser.is_header_done() || (ec && ec != http::error::need_more))
            break;
        pending += next;
    }
    if (parser.is_header_done() && !ec)
        checkHead(parser);
    return 0;
}
