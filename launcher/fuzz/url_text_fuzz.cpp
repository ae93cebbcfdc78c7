// The URL helpers: the base URL parser (the URL library, with its assertions on), percent
// decoding and encoding, path cleaning, tree names and HTML escaping.
#include "check.hpp"
#include "net/target.hpp"
#include "net/url_text.hpp"
#include "ui/files/file_tree.hpp"
#include "ui/mux.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    auto parsed = parseTarget(text);
    FUZZ_CHECK(parsed || !parsed.error().text.empty());
    if (parsed) {
        FUZZ_CHECK(!parsed->port.empty());
        for (char c : parsed->scheme)
            FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
    }

    std::string encoded = encodePath(text);
    FUZZ_CHECK(decodePath(encoded) == text);
    if (auto decoded = decodePath(text))
        FUZZ_CHECK(decodePath(encodePath(*decoded)) == *decoded);

    std::string clean = cleanPath(text);
    FUZZ_CHECK(!clean.empty() && clean[0] == '/');
    FUZZ_CHECK(cleanPath(clean) == clean);
    FUZZ_CHECK(clean.find("//") == std::string::npos && clean.find("/../") == std::string::npos);

    // A valid tree name never climbs out of the tree.
    if (validTreeName(text) && text != ".")
        FUZZ_CHECK(cleanPath("/" + text) == "/" + text);

    std::string html = escapeHtml(text);
    FUZZ_CHECK(html.find_first_of("<>\"'") == std::string::npos);
    return 0;
}
