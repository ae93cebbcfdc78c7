#pragma once
// HTTP dates (RFC 9110): the Date header of every answer, Last-Modified, and the conditional
// request headers that carry a date.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The fixed form, "Sun, 06 Nov 1994 08:49:37 GMT".
std::string formatHttpDate(std::int64_t secondsSinceEpoch);

// Reads any of the three forms a client may send (the fixed one, RFC 850's and asctime's);
// nothing for anything else.
std::optional<std::int64_t> parseHttpDate(std::string_view text);

// The current time as an HTTP date, for the Date header of every answer.
std::string httpDate();

// The HTTP date of `secondsSinceEpoch`, formatted again only when the second differs from the
// one this thread asked for last: answers within one second share one formatting.
std::string httpDateFor(std::int64_t secondsSinceEpoch);
