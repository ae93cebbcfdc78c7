// The front-end's file answers: byte ranges, If-Range and the conditionals by date, checked on
// the bytes of the body, not just on sizes and statuses.
//
// Input: six lines (method, path, Range, If-Range, If-Modified-Since, If-Unmodified-Since),
// then the file's content.
#include "check.hpp"
#include "ui/files/frontend.hpp"

#include <charconv>
#include <cstdint>
#include <map>
#include <string>

namespace {

// Each entry of the tree reports this one time, so an answer depends on the input alone, and a
// date line in the input can fall before, on or after it.
constexpr std::int64_t modifiedAt = 1700000000; // "Tue, 14 Nov 2023 22:13:20 GMT"
const std::string page = "<html><body>page</body></html>";

// A tree in memory, with a modification time, as a folder on disk would have.
class memoryTree final : public fileTree {
  public:
    // Only file.bin carries the fuzzed bytes. The map isn't changed after this, so its strings
    // stay where they are while answers refer to them.
    explicit memoryTree(std::string content) {
        files_["index.html"] = page;
        files_["file.bin"] = std::move(content);
    }
    result<treeEntry, treeError> stat(std::string_view name) const override {
        if (name == "." || name == "assets")
            return treeEntry{true, 0, modifiedAt};
        auto it = files_.find(std::string(name));
        if (it == files_.end())
            return treeError::notFound;
        return treeEntry{false, it->second.size(), modifiedAt};
    }
    result<std::shared_ptr<const fileContent>, treeError>
    open(std::string_view name) const override {
        auto it = files_.find(std::string(name));
        if (it == files_.end())
            return treeError::notFound;
        return memoryContent(it->second, modifiedAt); // memory that outlives the answer
    }
    // The name is ignored: each folder lists the same two files.
    result<std::vector<std::string>, treeError> list(std::string_view) const override {
        return std::vector<std::string>{"file.bin", "index.html"};
    }

  private:
    std::map<std::string, std::string> files_;
};

// A missing header reads as "", which can't equal a length in digits, so a missing Content-Length
// fails the comparison in checkAnswer.
std::string header(const fileAnswer& answer, std::string_view name) {
    return answer.get(name).value_or("");
}

// The whole text must be one decimal number that fits 64 bits: "", "+5", "12x" and an overflowing
// value each fail the check.
std::uint64_t number(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    FUZZ_CHECK(ec == std::errc{} && end == text.data() + text.size());
    return value;
}

// "bytes A-B/N": the part's bytes must be those of the file at A..B.
void checkPart(std::string_view contentRange, std::string_view bytes, std::string_view content) {
    FUZZ_CHECK(contentRange.substr(0, 6) == "bytes ");
    auto dash = contentRange.find('-');
    auto slash = contentRange.find('/');
    FUZZ_CHECK(dash != std::string_view::npos && slash != std::string_view::npos);
    // The prefix holds neither '-' nor '/', so the dash is at 6 or later. With a slash before the
    // dash, this first number would contain the slash and fail, so the wrapped length on the next
    // line does no harm.
    std::uint64_t first = number(contentRange.substr(6, dash - 6));
    std::uint64_t last = number(contentRange.substr(dash + 1, slash - dash - 1));
    FUZZ_CHECK(number(contentRange.substr(slash + 1)) == content.size());
    // This must come before the substr below: it keeps the offset inside the file and the length
    // from wrapping. For "bytes 2-4/10" the part is the 3 bytes from offset 2. No range passes for
    // an empty file.
    FUZZ_CHECK(first <= last && last < content.size());
    FUZZ_CHECK(bytes == content.substr(first, last - first + 1));
}

// Every part of a multipart answer holds the file's own bytes, in order, apart from each other.
void checkMultipart(const fileAnswer& answer, std::string_view content) {
    std::string type = header(answer, "Content-Type");
    const std::string prefix = "multipart/byteranges; boundary=";
    FUZZ_CHECK(type.rfind(prefix, 0) == 0);
    const std::string delimiter = "--" + type.substr(prefix.size());
    const std::string bytes = answer.body();
    const std::string_view body = bytes;
    std::size_t at = 0;
    std::uint64_t previousEnd = 0;
    int parts = 0;
    for (;;) {
        // At the top of each round `at` stands on the "--" of a delimiter.
        FUZZ_CHECK(body.substr(at, delimiter.size()) == delimiter);
        at += delimiter.size();
        // The closing mark must be all that is left, so bytes after it don't end the loop here.
        if (body.substr(at) == "--\r\n")
            break;
        std::size_t headEnd = body.find("\r\n\r\n", at);
        FUZZ_CHECK(headEnd != std::string_view::npos);
        std::string_view head = body.substr(at, headEnd - at);
        std::size_t rangeAt = head.find("Content-Range: ");
        FUZZ_CHECK(rangeAt != std::string_view::npos);
        std::string_view contentRange = head.substr(rangeAt + 15);
        // When Content-Range is the part's last header no line end follows it in `head`; find
        // gives npos and the whole rest is kept.
        contentRange = contentRange.substr(0, contentRange.find("\r\n"));
        // The line break before a delimiter belongs to the delimiter, not to the part. If the file
        // itself contained the delimiter, the part would be cut short here and checkPart would
        // fail.
        std::size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        FUZZ_CHECK(next != std::string_view::npos);
        checkPart(contentRange, body.substr(headEnd + 4, next - headEnd - 4), content);
        std::uint64_t first = number(contentRange.substr(6, contentRange.find('-') - 6));
        FUZZ_CHECK(parts == 0 || first > previousEnd); // sorted, apart, never overlapping
        // This is one past the part's last byte. After a part 0-4 it is 5, so a next part starting
        // at 5 fails and one starting at 6 passes: ranges that touch must have been joined.
        previousEnd = first + (next - headEnd - 4);
        at = next + 2;
        ++parts;
    }
    // A single range has to come as a plain 206 with its own Content-Range.
    FUZZ_CHECK(parts >= 2);
}

void checkAnswer(const fileAnswer& answer, std::string_view content, bool isTheFile) {
    const std::string bytes = answer.body();
    const std::string_view body = bytes;
    if (answer.status != 304 && answer.status != 301)
        FUZZ_CHECK(header(answer, "Content-Length") == std::to_string(body.size()));
    if (!isTheFile)
        return;
    // The method isn't looked at: a 200 must hold the whole file in body() for HEAD too.
    switch (answer.status) {
    case 200:
        FUZZ_CHECK(body == content);
        break;
    case 206:
        if (answer.get("Content-Range"))
            checkPart(header(answer, "Content-Range"), body, content);
        else
            checkMultipart(answer, content);
        // However many ranges were asked for, no more than about the file itself is sent.
        FUZZ_CHECK(body.size() <= content.size() + 256);
        break;
    case 304:
        FUZZ_CHECK(body.empty() && !answer.get("Content-Length"));
        break;
    case 412:
    case 416:
        break;
    default:
        FUZZ_CHECK(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view lines[6];
    // Fewer than six line ends means no test. A '\r' stays in its line, and whatever follows the
    // sixth '\n', further line ends included, is the content.
    for (std::string_view& line : lines) {
        auto end = input.find('\n');
        if (end == std::string_view::npos)
            return 0;
        line = input.substr(0, end);
        input.remove_prefix(end + 1);
    }
    const std::string_view content = input;
    static const char* const methods[] = {"GET", "HEAD", "POST"};
    std::map<std::string, std::string> headers{{"Range", std::string(lines[2])},
                                               {"If-Range", std::string(lines[3])},
                                               {"If-Modified-Since", std::string(lines[4])},
                                               {"If-Unmodified-Since", std::string(lines[5])}};
    // The first line's length picks the method, not its text: 3 characters give GET, 4 give HEAD,
    // 5 give POST. The lookup returns views into `headers`, which must therefore outlive the
    // request; an empty line looks the same as a missing header.
    fileRequest request{methods[lines[0].size() % 3], "/" + std::string(lines[1]), "",
                        [&headers](std::string_view name) -> std::string_view {
                            auto it = headers.find(std::string(name));
                            return it == headers.end() ? std::string_view{} : it->second;
                        }};
    memoryTree tree{std::string(content)};
    // Only this exact spelling has its bytes compared; other paths are held to the Content-Length
    // rule alone.
    const bool isTheFile = lines[1] == "file.bin";

    fileAnswer answer = frontendAnswer(tree, request);
    checkAnswer(answer, content, isTheFile);
    // An answer owns its bytes (or points at the tree's): copies and moves keep them.
    fileAnswer copy = answer;
    fileAnswer moved = std::move(answer);
    FUZZ_CHECK(copy.body() == moved.body());
    checkAnswer(moved, content, isTheFile);

    // The same request straight to the tree must keep the same rules as through frontendAnswer.
    checkAnswer(serveFromTree(tree, request), content, isTheFile);
    return 0;
}
