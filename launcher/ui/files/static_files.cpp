/*
 * Turns a request path into a complete HTTP answer over a file tree, describing the body as pieces
 * instead of reading it. serveFromTree settles redirects, errors, folder indexes and listings,
 * then hands an opened file to serveContent. That one checks the time conditions first, then
 * parses and joins the byte ranges, and last rewrites the pieces to match. The Content-Length
 * header follows the pieces, because the body setters go through setPieces.
 */
#include "ui/files/static_files.hpp"

#include "net/http_date.hpp"
#include "net/url_text.hpp"
#include "ui/files/content_type.hpp"

#include <algorithm>
#include <charconv>
#include <random>

// Replaces the value when the name is already there, so later steps can overwrite an earlier
// header without sending it twice. Names are compared exactly, with case.
void fileAnswer::set(std::string name, std::string value) {
    for (auto& [key, existing] : headers)
        if (key == name) {
            existing = std::move(value);
            return;
        }
    headers.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string> fileAnswer::get(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return std::nullopt;
}

std::uint64_t fileAnswer::bodySize() const {
    std::uint64_t size = 0;
    for (const piece& p : pieces_)
        size += p.fromFile ? p.length : p.text.size();
    return size;
}

std::string fileAnswer::body() const {
    std::string bytes;
    for (const piece& p : pieces_) {
        if (!p.fromFile) {
            bytes += p.text;
            continue;
        }
        const std::size_t at = bytes.size();
        bytes.resize(at + p.length);
        auto n = file_->readAt(p.start, std::span<char>(bytes.data() + at, p.length));
        // A short read leaves only the bytes that arrived, and a failed one leaves none, so the
        // result can be shorter than bodySize.
        bytes.resize(at + (n ? *n : 0));
    }
    return bytes;
}

void fileAnswer::setBody(std::string bytes) {
    // A text body needs no file, so the one held before is let go.
    file_.reset();
    setPieces({piece{std::move(bytes)}});
}

void fileAnswer::setFileBody(std::shared_ptr<const fileContent> file) {
    // The size is read before the move below leaves `file` null.
    const std::uint64_t size = file->size();
    file_ = std::move(file);
    setPieces({piece{{}, true, 0, size}});
}

void fileAnswer::setPieces(std::vector<piece> pieces) {
    // The pieces must be in place first, as bodySize sums them for the header. Offsets are not
    // checked against the file here, so the caller must keep them inside it.
    pieces_ = std::move(pieces);
    set("Content-Length", std::to_string(bodySize()));
}

void fileAnswer::clearBody() {
    pieces_.clear();
    file_.reset();
    // Erased rather than set to 0, since a length of 0 would describe an empty body instead of
    // none.
    std::erase_if(headers, [](const auto& header) { return header.first == "Content-Length"; });
}

namespace {

// A stretch of the file. parseRanges stores only lengths of at least 1, which contentRange relies
// on when it computes the last byte.
struct byteRange {
    std::uint64_t start;
    std::uint64_t length;
};

// What serveContent does next: `whole` sends the full file with 200, `ranges` sends 206, and the
// other two send 416.
enum class rangeOutcome { whole, ranges, invalid, noOverlap };

std::optional<std::uint64_t> parseNumber(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be digits: "12x" stops before the end, "-5" has no unsigned reading, and
    // a number too large for 64 bits sets `ec`.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Fills `ranges` in the order asked, cut to the file's size and not yet joined. The vector is
// meaningful only when the outcome is `ranges`, as other outcomes may leave entries in it.
rangeOutcome parseRanges(std::string_view header, std::uint64_t size,
                         std::vector<byteRange>& ranges) {
    if (header.empty())
        return rangeOutcome::whole;
    constexpr std::string_view unit = "bytes=";
    if (header.substr(0, unit.size()) != unit)
        return rangeOutcome::invalid;
    bool noOverlap = false;
    std::string_view rest = header.substr(unit.size());
    while (true) {
        size_t comma = rest.find(',');
        std::string_view part = trimSpaces(rest.substr(0, comma));
        // Empty list items are skipped, so "bytes=" or "bytes=," ends up as `whole`, not as an
        // error.
        if (!part.empty()) {
            size_t dash = part.find('-');
            if (dash == std::string_view::npos)
                return rangeOutcome::invalid;
            std::string_view first = trimSpaces(part.substr(0, dash));
            std::string_view last = trimSpaces(part.substr(dash + 1));
            if (first.empty()) {
                auto suffix = parseNumber(last); // the last N bytes
                if (!suffix)
                    return rangeOutcome::invalid;
                // With 1000 bytes, "-200" gives start 800 and length 200, while "-5000" is cut to
                // the whole file. Without the cut, size - n would wrap around.
                std::uint64_t n = std::min(*suffix, size);
                if (n == 0)
                    noOverlap = true; // the last 0 bytes, or any bytes of an empty file
                else
                    ranges.push_back({size - n, n});
            } else {
                auto start = parseNumber(first);
                if (!start)
                    return rangeOutcome::invalid;
                if (*start >= size) {
                    noOverlap = true;
                } else if (last.empty()) {
                    ranges.push_back({*start, size - *start});
                } else {
                    auto end = parseNumber(last);
                    if (!end || *start > *end)
                        return rangeOutcome::invalid;
                    // The end is inclusive and may lie past the file: with 1000 bytes, "900-2000"
                    // becomes start 900, length 100. Here start < size, so size - 1 cannot wrap.
                    std::uint64_t through = std::min(*end, size - 1);
                    ranges.push_back({*start, through - *start + 1});
                }
            }
        }
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    // A range outside the file counts only when no other range is left: with 1000 bytes,
    // "2000-,0-9" still answers the first ten.
    if (noOverlap && ranges.empty())
        return rangeOutcome::noOverlap;
    if (ranges.empty())
        return rangeOutcome::whole;
    // Overlapping ranges are counted twice here, before any joining, so "0-,0-" adds up to twice
    // the file and is sent whole.
    std::uint64_t total = 0;
    for (const byteRange& r : ranges)
        total += r.length;
    if (total > size) // asking for more than the file holds: send it whole
        return rangeOutcome::whole;
    return rangeOutcome::ranges;
}

// The last position is inclusive: start 900 and length 100 of 1000 bytes give "bytes
// 900-999/1000". A length of 0 would give a wrong end.
std::string contentRange(const byteRange& r, std::uint64_t size) {
    return "bytes " + std::to_string(r.start) + "-" + std::to_string(r.start + r.length - 1) + "/" +
           std::to_string(size);
}

// The head of one part of a multipart/byteranges answer.
std::string partHead(bool first, std::string_view boundary, const byteRange& r, std::uint64_t size,
                     std::string_view type) {
    // The line break before a later delimiter ends the previous part's bytes, and the first part
    // has none to end.
    std::string head = first ? "--" : "\r\n--";
    head += boundary;
    head += "\r\nContent-Range: " + contentRange(r, size) + "\r\nContent-Type: ";
    head += type;
    head += "\r\n\r\n";
    return head;
}

// Sorts the ranges and joins those that overlap, touch, or lie fewer than `gap` bytes apart.
// With `gap` the size of a part's head, a part of its own always skips more bytes than its
// head costs, so no set of ranges makes the answer much larger than the file.
std::vector<byteRange> coalesce(std::vector<byteRange> ranges, std::uint64_t gap) {
    // Sorted by start, a range can only meet the last joined one, so a single pass is enough.
    std::sort(ranges.begin(), ranges.end(),
              [](const byteRange& a, const byteRange& b) { return a.start < b.start; });
    std::vector<byteRange> joined;
    for (const byteRange& r : ranges) {
        if (!joined.empty()) {
            byteRange& last = joined.back();
            std::uint64_t lastEnd = last.start + last.length;
            if (r.start <= lastEnd + gap) {
                // With a gap of 150, 0-99 and 200-249 join into 0-249, and a range from 500 stays
                // apart. The max keeps the longer end when one range lies inside another.
                last.length = std::max(lastEnd, r.start + r.length) - last.start;
                continue;
            }
        }
        joined.push_back(r);
    }
    return joined;
}

fileAnswer errorAnswer(int status, std::string text) {
    fileAnswer answer;
    answer.status = status;
    answer.set("Content-Type", "text/plain; charset=utf-8");
    answer.set("X-Content-Type-Options", "nosniff");
    answer.setBody(std::move(text) + "\n");
    return answer;
}

fileAnswer localRedirect(const fileRequest& request, std::string location) {
    // The query is carried over, since a relative location would otherwise lose it.
    if (!request.rawQuery.empty())
        location += "?" + request.rawQuery;
    fileAnswer answer;
    answer.status = 301;
    answer.set("Location", std::move(location));
    answer.setBody({});
    return answer;
}

// Works on its own copy of the answer. Headers that describe the body are dropped, while others
// set before, such as Last-Modified, stay.
fileAnswer notModified(fileAnswer answer) {
    answer.status = 304;
    std::erase_if(answer.headers, [](const auto& header) {
        return header.first == "Content-Type" || header.first == "Content-Length";
    });
    answer.clearBody();
    return answer;
}

std::string baseName(std::string_view path) {
    // Trailing slashes go first, so both "/a/b" and "/a/b/" give "b". The size check stops at a
    // lone "/", which gives an empty name.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Preconditions by modification time. Returns a finished answer when one applies.
std::optional<fileAnswer> checkConditions(const fileRequest& request,
                                          std::optional<std::int64_t> modified,
                                          const fileAnswer& soFar) {
    // Without a modification time there is nothing to compare, so the request goes on as if
    // unconditional.
    if (!modified)
        return std::nullopt;
    // The date is ignored when If-Match is present. A file changed after the given time is refused
    // with 412.
    if (auto since = parseHttpDate(request.header("If-Unmodified-Since"));
        since && request.header("If-Match").empty() && *modified > *since)
        return errorAnswer(412, "Precondition Failed");
    bool readOnly = request.method == "GET" || request.method == "HEAD";
    // Equal times count as unchanged. If-None-Match switches this check off, and methods other
    // than GET and HEAD do not get a 304.
    if (auto since = parseHttpDate(request.header("If-Modified-Since"));
        since && readOnly && request.header("If-None-Match").empty() && *modified <= *since)
        return notModified(soFar);
    return std::nullopt;
}

fileAnswer listFolder(const fileTree& tree, const std::string& name,
                      std::optional<std::int64_t> modified) {
    auto entries = tree.list(name);
    if (!entries)
        return errorAnswer(500, "Error reading directory");
    std::string page = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n"
                       "<pre>\n";
    for (const std::string& entry : *entries) {
        // The same name is encoded twice in different ways: as a URL path for the link and as HTML
        // for the text shown.
        std::string href = encodePath(entry);
        if (href.substr(0, href.find('/')).find(':') != std::string::npos)
            href.insert(0, "./"); // keeps "a:b" from reading as a scheme
        page.append("<a href=\"").append(href).append("\">").append(escapeHtml(entry));
        page += "</a>\n";
    }
    page += "</pre>\n";
    fileAnswer answer;
    if (modified)
        answer.set("Last-Modified", formatHttpDate(*modified));
    answer.set("Content-Type", "text/html; charset=utf-8");
    answer.setBody(std::move(page));
    return answer;
}

// The first bytes of a file, which its content type may be told from.
std::string firstBytes(const fileContent& file) {
    std::string bytes(512, '\0');
    auto n = file.readAt(0, bytes);
    // A failed read gives an empty string, so the type is then chosen without any content.
    bytes.resize(n ? *n : 0);
    return bytes;
}

// Answers the content of `file`, which `answer` already has as its body.
fileAnswer serveContent(const fileRequest& request, const std::string& name, fileAnswer answer) {
    // Borrowed from the file that `answer` holds. The setPieces calls below keep that file, so the
    // reference stays good.
    const fileContent& file = *answer.file();
    const std::optional<std::int64_t> modified = file.modified();
    if (modified)
        answer.set("Last-Modified", formatHttpDate(*modified));
    std::string type = contentTypeFor(name, firstBytes(file));
    answer.set("Content-Type", type);
    // Runs after Last-Modified is set, so a 304 carries it, and before the ranges, so a 304 or 412
    // wins over 206 and 416.
    if (auto finished = checkConditions(request, modified, answer))
        return *finished;

    std::string_view rangeHeader = request.header("Range");
    if (auto ifRange = request.header("If-Range"); !ifRange.empty() && !rangeHeader.empty()) {
        // Only the date form can match: these files carry no entity tags.
        auto date = parseHttpDate(ifRange);
        // The dates must be equal, not just newer. Otherwise the range is dropped and the file is
        // sent whole, so that a client does not join bytes of two different states.
        if (!modified || !date || *date != *modified)
            rangeHeader = {};
    }
    std::vector<byteRange> ranges;
    const std::uint64_t size = file.size();
    switch (parseRanges(rangeHeader, size, ranges)) {
    case rangeOutcome::noOverlap: {
        fileAnswer refused = errorAnswer(416, "invalid range: failed to overlap");
        refused.set("Content-Range", "bytes */" + std::to_string(size));
        return refused;
    }
    case rangeOutcome::invalid:
        return errorAnswer(416, "invalid range");
    case rangeOutcome::whole:
        answer.set("Accept-Ranges", "bytes");
        return answer;
    case rangeOutcome::ranges:
        break;
    }
    answer.status = 206;
    answer.set("Accept-Ranges", "bytes");
    // One generator per thread, seeded on its first use, so no lock is needed.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // Two 64-bit numbers as 16 hex digits each, plus the closing zero byte.
    char boundary[33];
    std::snprintf(boundary, sizeof boundary, "%016llx%016llx",
                  static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    // The head is measured for the last byte, whose offsets have the most digits, so no real head
    // is longer. A file that reaches this point has at least one byte, so size - 1 is valid.
    ranges =
        coalesce(std::move(ranges), partHead(false, boundary, {size - 1, 1}, size, type).size());
    // Also reached when several ranges were joined: "0-99,150-199" is answered as one plain
    // stretch, 0-199.
    if (ranges.size() == 1) {
        answer.set("Content-Range", contentRange(ranges[0], size));
        answer.setPieces({{{}, true, ranges[0].start, ranges[0].length}});
        return answer;
    }
    std::vector<fileAnswer::piece> parts;
    for (size_t i = 0; i < ranges.size(); ++i) {
        parts.push_back({partHead(i == 0, boundary, ranges[i], size, type)});
        parts.push_back({{}, true, ranges[i].start, ranges[i].length});
    }
    parts.push_back({"\r\n--" + std::string(boundary) + "--\r\n"});
    // Replaces the file's own type, which the part heads already carry. setPieces then counts the
    // heads and the closing delimiter into Content-Length.
    answer.set("Content-Type", "multipart/byteranges; boundary=" + std::string(boundary));
    answer.setPieces(std::move(parts));
    return answer;
}

} // namespace

fileAnswer serveFromTree(const fileTree& tree, const fileRequest& request) {
    const std::string& path = request.path;
    constexpr std::string_view indexSuffix = "/index.html";
    // Tested before the tree is asked, so the redirect happens whether or not the file exists.
    // "/a/index.html" leads to "/a/", which serves the same index.
    if (path.size() >= indexSuffix.size() &&
        path.compare(path.size() - indexSuffix.size(), indexSuffix.size(), indexSuffix) == 0)
        return localRedirect(request, "./");

    // The tree calls its root "." and takes names without the leading slash. An empty path must
    // not get here, as substr(1) would throw.
    std::string name = path == "/" ? "." : path.substr(1);
    if (!name.empty() && name.back() == '/' && name != ".")
        name.pop_back();
    auto entry = tree.stat(name);
    if (!entry)
        return entry.error() == treeError::forbidden ? errorAnswer(403, "403 Forbidden")
                                                     : errorAnswer(404, "404 page not found");
    bool trailingSlash = path.back() == '/';
    // "/docs" is sent to "docs/" so that relative links inside the folder resolve under it. A file
    // asked for as "/a.txt/" goes back through "../a.txt".
    if (entry->directory && !trailingSlash)
        return localRedirect(request, baseName(path) + "/");
    if (!entry->directory && trailingSlash)
        return localRedirect(request, "../" + baseName(path));

    if (entry->directory) {
        std::string index = name == "." ? "index.html" : name + "/index.html";
        auto indexEntry = tree.stat(index);
        // Without a usable index the folder's own modification time decides the conditions, before
        // the listing is built.
        if (!indexEntry || indexEntry->directory) {
            fileAnswer listing;
            if (auto finished = checkConditions(request, entry->modified, listing))
                return *finished;
            return listFolder(tree, name, entry->modified);
        }
        name = index;
    }
    // Only regular files are served: a FIFO would never end its body, nor a device such as
    // /dev/zero. The file opened is checked, not its name, which may change meanwhile.
    auto content = tree.open(name);
    if (!content)
        return content.error() == treeError::forbidden ? errorAnswer(403, "403 Forbidden")
                                                       : errorAnswer(404, "404 page not found");
    fileAnswer answer;
    // serveContent reads the file out of the answer, so it has to be set first.
    answer.setFileBody(std::move(*content));
    return serveContent(request, name, std::move(answer));
}
