#pragma once
// The rules by which the loopback UI server accepts a request head before any handler sees it,
// kept apart from the wire so that they can be checked case by case.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The request target in origin form ("/path?query"), split and decoded.
struct requestTarget {
    std::string rawPath;  // as sent
    std::string rawQuery; // as sent, without "?"
    std::string path;     // percent-decoded
};

// Splits an origin-form target; nullopt for any other form, or a path whose "%" escapes are
// broken.
std::optional<requestTarget> splitTarget(std::string_view target);

// What to make of a request's message framing.
enum class framing { fine, badRequest, notImplemented };

// The framing of a request by its Transfer-Encoding header lines (all of them, in order) and
// whether it also carries a Content-Length. HTTP/1.1 allows one length only: "chunked", once
// and last, and no Content-Length beside it; anything else leaves the body's end unknown
// (400). Codings other than chunked are not undone here (501). An HTTP/1.0 request has no
// transfer codings at all.
// The longest body a request may declare: the most a signed 64-bit count holds, which is how
// servers (the POS server among them) and file offsets count lengths. A longer one no body can
// have: it is refused (413) instead of passed on.
constexpr std::uint64_t maxBodyLength = std::numeric_limits<std::int64_t>::max();

framing requestFraming(const std::vector<std::string_view>& transferEncodings,
                       bool hasContentLength, unsigned version);
