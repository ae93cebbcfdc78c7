#pragma once
// The longest head a message may have, the page's request or the POS server's answer alike: far
// beyond any head the two send, yet a bound on what either can make the station hold while a
// head is read.
#include <cstdint>

inline constexpr std::uint32_t headerLimit = 1 << 20;
