#pragma once
// The longest body a message may declare, the page's request or the POS server's answer alike:
// the most a signed 64-bit count holds, which is how servers (the POS server among them),
// browsers and file offsets count lengths. A longer one no body can have, and the other side
// cannot take it as a length at all: the station never passes one on.
#include <cstdint>
#include <limits>

inline constexpr std::uint64_t maxBodyLength = std::numeric_limits<std::int64_t>::max();
