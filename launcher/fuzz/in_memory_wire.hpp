#pragma once
// Both ends of a connection in memory, for the targets that follow a message through the
// proxy: bytes that arrive in two reads, split where the input says, and a stream that keeps
// what is written to it.
#include "net/http_read.hpp"

#include <string>
#include <string_view>

namespace wire {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Keeps what is written; a SyncWriteStream for Beast's write calls.
struct sink {
    std::string* bytes;
    template <class Buffers> std::size_t write_some(const Buffers& buffers) {
        std::size_t n = 0;
        for (auto piece : beast::buffers_range_ref(buffers)) {
            bytes->append(static_cast<const char*>(piece.data()), piece.size());
            n += piece.size();
        }
        return n;
    }
    template <class Buffers> std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
        ec = {};
        return write_some(buffers);
    }
};

// The bytes of one side as they arrive: `first`, then `second`, then the connection's end.
template <class Buffer> struct arrivals {
    std::string_view first, second;
    Buffer buffer;
    // Moves the next read into the buffer; false at the connection's end.
    bool read() {
        std::string_view& next = first.empty() ? second : first;
        if (next.empty())
            return false;
        buffer.commit(asio::buffer_copy(buffer.prepare(next.size()), asio::buffer(next)));
        next = {};
        return true;
    }
};

// Parses what has arrived, reading on while the parser needs more, as httpRead::readSome does.
template <class Buffer, bool isRequest>
beast::error_code parseSome(arrivals<Buffer>& in, http::basic_parser<isRequest>& parser) {
    for (;;) {
        beast::error_code ec;
        if (in.buffer.size() > 0) {
            std::size_t used = httpRead::putSafely(parser, in.buffer.data(), ec);
            in.buffer.consume(used);
            if (ec != http::error::need_more)
                return ec;
        }
        if (!in.read()) {
            if (!parser.got_some())
                return http::error::end_of_stream;
            parser.put_eof(ec);
            return ec;
        }
    }
}

template <class Buffer, bool isRequest>
beast::error_code parseHead(arrivals<Buffer>& in, http::basic_parser<isRequest>& parser) {
    beast::error_code ec;
    while (!ec && !parser.is_header_done())
        ec = parseSome(in, parser);
    return ec;
}

} // namespace wire
