#pragma once
#include <string>
#include <string_view>

// The content type of a served file: by extension for the types the page depends on (its
// module scripts, style sheets and fonts), otherwise sniffed from the first bytes.
std::string contentTypeFor(std::string_view name, std::string_view content);

// The content type that the first 512 bytes of `content` suggest, in the manner browsers
// sniff: markup, images, fonts, archives, then text or "application/octet-stream".
std::string sniffContentType(std::string_view content);
