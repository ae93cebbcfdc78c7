#include "net/target.hpp"

#include <boost/url/parse.hpp>
#include <boost/url/src.hpp> // Boost.URL is built into this one file rather than linked.
#include <boost/url/url_view.hpp>
#include <string_view>

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether `c` may stand right after "scheme:": the start of a path (an unreserved or sub-delim
// character, ":", "@", "/" or an escape), a query or a fragment.
bool mayFollowScheme(char c) {
    static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/%?#";
    return isAlpha(c) || (c >= '0' && c <= '9') || allowed.find(c) != std::string_view::npos;
}

// Where the ":" after a leading scheme is, or npos when the text begins with none.
size_t schemeColon(std::string_view text) {
    if (text.empty() || !isAlpha(text[0]))
        return std::string_view::npos;
    size_t i = 1;
    while (i < text.size() && (isAlpha(text[i]) || (text[i] >= '0' && text[i] <= '9') ||
                               text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.size() && text[i] == ':' ? i : std::string_view::npos;
}

} // namespace

result<upstreamTarget> parseTarget(const std::string& text) {
    // A debug build of the URL library trips an assertion on a scheme followed by just one
    // character that cannot begin a path ("a: ", "a:?"); such texts never reach it, so that
    // every build gives what a release build does.
    std::string_view parsedText = text;
    if (size_t colon = schemeColon(text); colon + 1 < text.size()) {
        const char next = text[colon + 1];
        if (!mayFollowScheme(next))
            return errString{"parse \"", text, "\": leftover"};
        if ((next == '?' || next == '#') && colon + 2 == text.size())
            parsedText.remove_suffix(1); // an empty query or fragment: the same target
    }
    auto parsed = boost::urls::parse_uri_reference(parsedText);
    if (!parsed)
        return errString{"parse \"", text, "\": ", parsed.error().message()};
    const boost::urls::url_view& url = *parsed;
    upstreamTarget target;
    if (url.has_scheme()) {
        target.scheme = std::string(url.scheme());
        for (char& c : target.scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    target.host = url.host();
    if (target.host.size() >= 2 && target.host.front() == '[')
        target.host = target.host.substr(1, target.host.size() - 2);
    target.authority = std::string(url.encoded_host_and_port());
    target.port = std::string(url.port());
    if (target.port.empty())
        target.port = target.scheme == "https" ? "443" : "80";
    target.path = url.path();
    target.rawPath = std::string(url.encoded_path());
    target.rawQuery = std::string(url.encoded_query());
    return target;
}
