/*
 * Streams an HTTP answer to disk: one handler opens the file, the other appends each piece, and
 * errors they could not return are sorted out after the transfer.
 */
#include "window/download_file.hpp"

#include "platform/http_stream.hpp"
#include "utf8_path.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>

result<> downloadFile(deadline until, const std::string& url,
                      const std::filesystem::path& destination) {
    std::ofstream file;
    std::uint64_t written = 0;
    result<> copied;

    httpStreamHandlers handlers;
    handlers.onHead = [&](const httpStatus& status) -> result<> {
        // Checked before opening, so an answer other than 200 leaves an existing destination
        // untouched.
        if (status.code != 200)
            return errString{"yuklab bo'lmadi: ", status.line};
        file.open(destination, std::ios::binary | std::ios::out | std::ios::trunc);
        if (!file)
            return errString{"open ", utf8Of(destination), ": ", std::strerror(errno)};
        return {};
    };
    handlers.onBody = [&](std::string_view piece) {
        // `written` never exceeds the cap, so the subtraction cannot wrap. With 10 bytes of room
        // and a piece of 100, 10 are written and the handler returns false.
        auto take = std::min<std::uint64_t>(piece.size(), downloadSizeCap - written);
        if (!file.write(piece.data(), static_cast<std::streamsize>(take))) {
            copied = errString{"write ", utf8Of(destination), ": ", std::strerror(errno)};
            return false;
        }
        written += take;
        return written < downloadSizeCap;
    };

    if (auto fetched = httpStream(url, downloadTimeLimit, until, handlers); !fetched)
        return fetched;
    if (!file.is_open())
        return errString{"yuklab bo'lmadi: javob kelmadi"};
    // Closing flushes buffered bytes and can itself fail, hence the later check; a write error is
    // reported first, since it also leaves the stream failed.
    file.close();
    if (!copied)
        return copied;
    if (file.fail())
        return errString{"close ", utf8Of(destination), ": ", std::strerror(errno)};
    return {};
}
