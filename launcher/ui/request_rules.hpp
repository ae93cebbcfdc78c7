#pragma once
// The rules by which the loopback UI server accepts a request head before any handler sees it,
// kept apart from the wire so that they can be checked case by case.
#include "net/body_length.hpp"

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
// transfer codings at all. (A declared length beyond maxBodyLength the server refuses with 413.)
framing requestFraming(const std::vector<std::string_view>& transferEncodings,
                       bool hasContentLength, unsigned version);
