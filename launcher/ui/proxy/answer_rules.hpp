#pragma once
// The rules by which the reverse proxy accepts an answer head from the POS server before any of
// it reaches the page, kept apart from the wire so that they can be checked case by case.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether an answer carries no body whatever its head says: the answer to HEAD, 1xx, 204, 304.
bool answerHasNoBody(unsigned status, bool toHead);

// What to make of a final answer's head.
enum class answerFit {
    relay,     // passes to the page
    badStatus, // a status outside 100..599: no HTTP status at all
    badFraming // the body's end cannot be known, or cannot be told to the page
};

// The transfer codings of an answer: every Transfer-Encoding line's tokens, in order; and its
// length.
struct answerCodings {
    std::vector<std::string> codings; // lower case
    bool hasContentLength = false;
    bool readAsChunked = false;                // what the parser made of them
    std::optional<std::uint64_t> lengthAsRead; // the Content-Length, as the parser read it
};

// Checks a final answer (not 1xx) before it is relayed to a page that spoke `pageVersion`
// (10 or 11). A declared length no longer than maxBodyLength. Transfer codings: "chunked" once
// and last (or absent: then the body runs to the end of the connection), never beside a
// Content-Length, never in an HTTP/1.0 answer, each a plain token (with parameters at most), and
// read by the parser as they read here; the other codings go on to the page as declared, which
// only an HTTP/1.1 page can be told.
answerFit checkAnswer(unsigned status, unsigned answerVersion, const answerCodings& codings,
                      bool toHead, unsigned pageVersion);

// The transfer codings the page is told before its own "chunked": those the POS server applied
// to the body besides its framing, joined with ", "; empty when there are none.
std::string codingsBesideChunked(const answerCodings& codings);

// An answer's status line without a reason phrase ("HTTP/1.1 200" and the line end), as
// common clients accept it: the offset at which the space before the (empty) phrase belongs.
// Nothing for any other start of an answer.
std::optional<std::size_t> missingReasonAt(std::string_view answerStart);
