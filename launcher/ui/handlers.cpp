// The handlers behind the routes: the web app's files and the reverse proxy.
#include "ui/handlers.hpp"

#include "net/http_date.hpp"
#include "net/no_throw.hpp"
#include "ui/files/file_thread.hpp"
#include "ui/files/frontend.hpp"
#include "ui/proxy/proxy.hpp"

namespace {

fileRequest toFileRequest(const exchange& ex) {
    const auto& request = ex.request();
    return {std::string(request.method_string()), ex.path, ex.rawQuery,
            [&request](std::string_view name) { return request[name]; }};
}

using fileSerializer = http::response_serializer<http::buffer_body>;

// Writes `size` bytes of the body (after the head, the first time). False when the page is gone.
asio::awaitable<bool> sendPiece(exchange& ex, http::response<http::buffer_body>& response,
                                fileSerializer& serializer, const char* bytes, std::size_t size) {
    response.body().data = const_cast<char*>(bytes); // buffer_body only reads it
    response.body().size = size;
    response.body().more = true;
    auto [ec, n] = co_await http::async_write(ex.stream, serializer, noThrow);
    const bool sent = !ec || ec == http::error::need_buffer;
    if (!sent)
        ex.keepAlive = false;
    co_return sent;
}

// Reads a piece of a file on disk, on the file thread when there is one. Nothing when the file
// reads no more.
asio::awaitable<std::optional<std::size_t>> readPiece(const fileContent& file, std::uint64_t at,
                                                      std::span<char> into, fileThread* disk) {
    auto read = [&file, at, into]() -> std::optional<std::size_t> {
        auto n = file.readAt(at, into);
        return n && *n > 0 ? std::optional(*n) : std::nullopt;
    };
    if (!disk)
        co_return read();
    co_return co_await disk->run(read);
}

// How much of a file on disk an answer reads at a time: the memory a connection holds while the
// page reads a large file slowly, or not at all.
constexpr std::size_t filePiece = std::size_t{64} * 1024;

// Writes a file answer, its body piece by piece as the page takes it: text and the tree's memory
// straight from where they are, a file on disk read a piece at a time on the file thread (or
// here, without one).
// The head of a file answer.
void fillHead(http::response<http::buffer_body>& response, const exchange& ex,
              const fileAnswer& answer) {
    for (const auto& header : answer.headers)
        response.set(header.first, header.second);
    response.set(http::field::date, httpDate());
    response.keep_alive(ex.keepAlive);
    // A 304 declares no length of its own: a length of 0 would read as an empty file.
    if (answer.status != 304 && !answer.get("Content-Length"))
        response.content_length(answer.bodySize());
    response.body().data = nullptr;
    response.body().more = true;
}

asio::awaitable<void> writeFileAnswer(exchange& ex, const fileAnswer& answer, fileThread* disk) {
    http::response<http::buffer_body> response{static_cast<http::status>(answer.status),
                                               ex.request().version()};
    fillHead(response, ex, answer);
    const bool bodiless = answer.status == 304;
    fileSerializer serializer(response);
    if (ex.request().method() == http::verb::head || bodiless) {
        auto [ec, n] = co_await http::async_write_header(ex.stream, serializer, noThrow);
        if (ec)
            ex.keepAlive = false;
        co_return;
    }
    std::string piece; // allocated by the first read from disk
    for (const fileAnswer::piece& part : answer.pieces()) {
        if (!part.fromFile) {
            if (!part.text.empty() &&
                !co_await sendPiece(ex, response, serializer, part.text.data(), part.text.size()))
                co_return;
            continue;
        }
        const fileContent& file = *answer.file();
        if (auto bytes = file.inMemory()) {
            const std::string_view stretch = bytes->substr(part.start, part.length);
            if (!stretch.empty() &&
                !co_await sendPiece(ex, response, serializer, stretch.data(), stretch.size()))
                co_return;
            continue;
        }
        piece.resize(filePiece);
        for (std::uint64_t at = part.start, end = part.start + part.length; at < end;) {
            std::span<char> into(piece.data(), std::min<std::uint64_t>(filePiece, end - at));
            std::optional<std::size_t> got = co_await readPiece(file, at, into, disk);
            // The file was cut short, or no longer reads: the length promised cannot be kept, and
            // ending the connection tells the page that the body is incomplete.
            if (!got || !co_await sendPiece(ex, response, serializer, piece.data(), *got)) {
                ex.keepAlive = false;
                co_return;
            }
            at += *got;
        }
    }
    response.body().data = nullptr;
    response.body().size = 0;
    response.body().more = false;
    auto [ec, n] = co_await http::async_write(ex.stream, serializer, noThrow);
    if (ec)
        ex.keepAlive = false;
}

// Answers a request for the web app's files. The tree and the file thread are held by the task
// itself, not by the handler that started it.
asio::awaitable<void> serveFile(exchange& ex, std::shared_ptr<const fileTree> tree,
                                std::shared_ptr<fileThread> disk) {
    const fileRequest request = toFileRequest(ex);
    fileAnswer answer;
    if (disk)
        answer = co_await disk->run([&] { return frontendAnswer(*tree, request); });
    else
        answer = frontendAnswer(*tree, request);
    co_await writeFileAnswer(ex, answer, disk.get());
}

} // namespace

handlers makeHandlers(const upstreamTarget& target) {
    std::shared_ptr<const fileTree> tree = chooseWebTree();
    // A folder on disk is opened and read on a thread of its own; the files carried inside the
    // executable are answered from memory right here.
    std::shared_ptr<fileThread> disk = tree->inMemory() ? nullptr : std::make_shared<fileThread>();
    auto frontend = [tree, disk](exchange& ex) { return serveFile(ex, tree, disk); };
    auto proxy = makeProxy(target);
    return {std::move(proxy.handle), frontend, std::move(proxy.closeIdle)};
}
