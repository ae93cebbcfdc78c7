/*
 * Splits the text of a URL into scheme, host, port, path and query; text that does not parse gives
 * no target but a message quoting it.
 */
#include "ui/target.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/src.hpp> // Boost.URL is built into this one file rather than linked.
#include <boost/url/url_view.hpp>

parsedTarget parseTarget(const std::string& text) {
    auto parsed = boost::urls::parse_uri_reference(text);
    if (!parsed)
        return {std::nullopt, "parse \"" + text + "\": " + parsed.error().message()};
    const boost::urls::url_view& url = *parsed;
    upstreamTarget target;
    if (url.has_scheme()) {
        target.scheme = std::string(url.scheme());
        for (char& c : target.scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    target.host = url.host();
    // An IPv6 host loses its brackets here, so "[::1]" becomes "::1"; `authority` below keeps
    // them.
    if (target.host.size() >= 2 && target.host.front() == '[')
        target.host = target.host.substr(1, target.host.size() - 2);
    target.authority = std::string(url.encoded_host_and_port());
    target.port = std::string(url.port());
    // Without a port in the text, "https" gives 443 and everything else 80, a missing scheme
    // included.
    if (target.port.empty())
        target.port = target.scheme == "https" ? "443" : "80";
    target.path = url.path();
    target.rawPath = std::string(url.encoded_path());
    target.rawQuery = std::string(url.encoded_query());
    return {std::move(target), {}};
}
