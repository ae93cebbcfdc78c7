// The command line: any arguments, split on NUL bytes.
#include "check.hpp"
#include "net/url_text.hpp"
#include "options.hpp"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args;
    // With `<=`, empty input still gives one empty argument, and "a" followed by a NUL gives "a"
    // and "". Whatever follows the 32nd argument is dropped.
    for (std::size_t start = 0; start <= input.size() && args.size() < 32;) {
        auto end = input.find('\0', start);
        if (end == std::string_view::npos)
            end = input.size();
        args.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    parsedCommandLine parsed = parseOptions(args);
    using outcome = parsedCommandLine::outcome;
    // An error text must be there exactly when the result is bad, so neither a silent failure nor
    // a stray message passes.
    FUZZ_CHECK((parsed.result == outcome::bad) == !parsed.error.empty());
    if (parsed.result == outcome::run) {
        // Whatever the value, given with "=" it comes back as it was.
        auto again = parseOptions({"-url=" + parsed.values.url});
        FUZZ_CHECK(again.result == outcome::run && again.values.url == parsed.values.url);
        std::string trimmed = trimTrailingSlashes(parsed.values.url);
        // Trimming may only cut from the end: what is left must be a prefix of the url, possibly
        // empty.
        FUZZ_CHECK(parsed.values.url.rfind(trimmed, 0) == 0);
        FUZZ_CHECK(trimmed.empty() || trimmed.back() != '/');
    }
    FUZZ_CHECK(!usageText(args.empty() ? "tormo" : args[0]).empty());
    return 0;
}
