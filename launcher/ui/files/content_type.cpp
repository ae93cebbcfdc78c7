/*
 * Picks the content type of a served file. The extension decides first for scripts, style sheets
 * and woff2 fonts; other names fall through to a look at the first bytes. That look goes from the
 * specific to the general: HTML and XML markup, fixed signatures, the RIFF and ftyp containers,
 * and at last a choice between plain text and binary. The first match wins, so the order of the
 * steps matters.
 */
#include "ui/files/content_type.hpp"

#include <array>
#include <cctype>

namespace {

bool endsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool isWhitespace(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' ';
}

// An HTML tag name at the start of `data` (case-insensitive), followed by a space or ">".
bool startsWithTag(std::string_view data, std::string_view tag) {
    // One more byte than the tag is needed for the character after it, so data that ends right
    // after the tag does not match.
    if (data.size() < tag.size() + 1)
        return false;
    // Only the data is raised to upper case, so the tags in the list must be written in upper
    // case.
    for (size_t i = 0; i < tag.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(data[i])) != tag[i])
            return false;
    // Without this check "<B" would match "<BLOCK>" and "<A" would match "<ANY>".
    char after = data[tag.size()];
    return after == ' ' || after == '>';
}

struct signature {
    std::string_view prefix;
    std::string_view type;
};

} // namespace

std::string sniffContentType(std::string_view content) {
    std::string_view data = content.substr(0, 512);
    std::string_view trimmed = data;
    // Leading blanks are skipped for markup only. The signatures below are compared with the
    // untrimmed data, since they count from byte 0.
    while (!trimmed.empty() && isWhitespace(static_cast<unsigned char>(trimmed.front())))
        trimmed.remove_prefix(1);

    static constexpr std::array<std::string_view, 17> htmlTags{"<!DOCTYPE HTML",
                                                               "<HTML",
                                                               "<HEAD",
                                                               "<SCRIPT",
                                                               "<IFRAME",
                                                               "<H1",
                                                               "<DIV",
                                                               "<FONT",
                                                               "<TABLE",
                                                               "<A",
                                                               "<STYLE",
                                                               "<TITLE",
                                                               "<B",
                                                               "<BODY",
                                                               "<BR",
                                                               "<P",
                                                               "<!--"};
    for (std::string_view tag : htmlTags)
        if (startsWithTag(trimmed, tag))
            return "text/html; charset=utf-8";
    if (trimmed.substr(0, 5) == "<?xml")
        return "text/xml; charset=utf-8";

    // The explicit lengths keep the zero bytes in a prefix. A bare literal ends at its first zero,
    // so "\x00\x00\x01\x00" would become an empty prefix, which matches any content.
    static const signature signatures[] = {
        {"%PDF-", "application/pdf"},
        {"%!PS-Adobe-", "application/postscript"},
        {std::string_view("\xFE\xFF", 2), "text/plain; charset=utf-16be"},
        {std::string_view("\xFF\xFE", 2), "text/plain; charset=utf-16le"},
        {"\xEF\xBB\xBF", "text/plain; charset=utf-8"},
        {std::string_view("\x00\x00\x01\x00", 4), "image/x-icon"},
        {std::string_view("\x00\x00\x02\x00", 4), "image/x-icon"},
        {"BM", "image/bmp"},
        {"GIF87a", "image/gif"},
        {"GIF89a", "image/gif"},
        {"\x89PNG\x0D\x0A\x1A\x0A", "image/png"},
        {"\xFF\xD8\xFF", "image/jpeg"},
        {"wOFF", "font/woff"},
        {"wOF2", "font/woff2"},
        {"OTTO", "font/otf"},
        {std::string_view("\x00\x01\x00\x00", 4), "font/ttf"},
        {"\x1F\x8B\x08", "application/x-gzip"},
        {"PK\x03\x04", "application/zip"},
        {std::string_view("\x00\x61\x73\x6D", 4), "application/wasm"},
        {"OggS\x00", "application/ogg"},
        {"ID3", "audio/mpeg"},
    };
    for (const signature& s : signatures)
        if (data.substr(0, s.prefix.size()) == s.prefix)
            return std::string(s.type);
    // Bytes 4 to 7 of a RIFF file hold its length, so the format name is read at 8, and at least
    // 12 bytes are needed.
    if (data.size() >= 12 && data.substr(0, 4) == "RIFF") {
        if (data.substr(8, 4) == "WEBP")
            return "image/webp";
        if (data.substr(8, 4) == "WAVE")
            return "audio/wave";
    }
    // The first four bytes are the length of the box and vary, so the match starts at byte 4.
    if (data.size() >= 12 && data.substr(4, 4) == "ftyp")
        return "video/mp4";

    // Control bytes that text does not use mean binary. Tab, line feed, form feed, carriage return
    // and escape (0x1B) are let through. Empty content has no such byte and ends up as plain text.
    for (unsigned char c : data)
        if (c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F))
            return "application/octet-stream";
    return "text/plain; charset=utf-8";
}

std::string contentTypeFor(std::string_view name, std::string_view content) {
    // Without a "/" find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string lower(name.substr(name.find_last_of('/') + 1));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Scripts and style sheets have no signature and would be sniffed as plain text, and browsers
    // refuse a module script that does not have a JavaScript type.
    if (endsWith(lower, ".js"))
        return "text/javascript; charset=utf-8";
    if (endsWith(lower, ".css"))
        return "text/css; charset=utf-8";
    if (endsWith(lower, ".woff2"))
        return "font/woff2";
    return sniffContentType(content);
}
