#pragma once
// Reading HTTP messages without letting the parser's exceptions loose.
//
// Beast's parser throws std::length_error when a header or trailer field is 65,534 bytes or
// longer (its fields store lengths in 16 bits). Inside http::async_read_some that exception is
// thrown from a completion handler, where no coroutine can catch it, and it ends the process.
// These two do what http::async_read_some and http::async_read_header do, with every parsing
// step in a try block, and report such a field as http::error::header_limit.
#include "net/no_throw.hpp"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>
#include <tuple>

namespace httpRead {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Feeds `buffers` to the parser; a field too long to store is an error like any other.
template <bool isRequest, class ConstBuffers>
std::size_t putSafely(http::basic_parser<isRequest>& parser, const ConstBuffers& buffers,
                      beast::error_code& ec) {
    try {
        return parser.put(buffers, ec);
    } catch (const std::length_error&) {
        ec = http::error::header_limit;
        return 0;
    }
}

// Reads and parses at least some of a message, as http::async_read_some does: the bytes
// already in `buffer` first, then whatever arrives. Returns the error and the bytes parsed.
// A read asks for `room` bytes at least (a body streaming in moves in large reads: each read and
// write is a system call, and a costly one under Wine); otherwise for as much as the buffer holds.
template <class Stream, class DynamicBuffer, bool isRequest>
asio::awaitable<std::tuple<beast::error_code, std::size_t>>
readSome(Stream& stream, DynamicBuffer& buffer, http::basic_parser<isRequest>& parser,
         std::size_t room = 0) {
    std::size_t parsed = 0;
    beast::error_code ec;
    bool haveBytes = buffer.size() > 0;
    for (;;) {
        if (haveBytes) {
            std::size_t used = putSafely(parser, buffer.data(), ec);
            buffer.consume(used);
            parsed += used;
            if (ec != http::error::need_more)
                co_return std::tuple{ec, parsed};
        }
        const std::size_t limit = buffer.max_size() - buffer.size();
        const std::size_t wanted = std::max(beast::read_size(buffer, 65536), std::min(room, limit));
        if (wanted == 0)
            co_return std::tuple{beast::error_code(http::error::buffer_overflow), parsed};
        auto [readError, n] = co_await stream.async_read_some(buffer.prepare(wanted), noThrow);
        buffer.commit(n);
        if (readError == asio::error::eof) {
            if (!parser.got_some())
                co_return std::tuple{beast::error_code(http::error::end_of_stream), parsed};
            // A body that runs to the end of the connection ends here; anything else was cut.
            beast::error_code end;
            parser.put_eof(end);
            co_return std::tuple{end, parsed};
        }
        if (readError)
            co_return std::tuple{readError, parsed};
        haveBytes = true;
    }
}

// Reads until the whole head of a message has been parsed.
template <class Stream, class DynamicBuffer, bool isRequest>
asio::awaitable<beast::error_code> readHeader(Stream& stream, DynamicBuffer& buffer,
                                              http::basic_parser<isRequest>& parser) {
    while (!parser.is_header_done()) {
        auto [ec, n] = co_await readSome(stream, buffer, parser);
        if (ec)
            co_return ec;
    }
    co_return beast::error_code{};
}

} // namespace httpRead
