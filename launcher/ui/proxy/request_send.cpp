#include "ui/proxy/request_send.hpp"

#include "ui/http_read.hpp"
#include "ui/proxy/piece_buffer.hpp"

namespace {

// Tells the page to go on with its body when it asked to be told.
asio::awaitable<bool> sendContinue(exchange& ex) {
    if (ex.continueSent || ex.request()[http::field::expect] != "100-continue")
        co_return true;
    ex.continueSent = true;
    static constexpr std::string_view line = "HTTP/1.1 100 Continue\r\n\r\n";
    auto [ec, n] = co_await asio::async_write(ex.stream, asio::buffer(line), noThrow);
    co_return !ec;
}

} // namespace

template <class Stream>
asio::awaitable<boost::system::error_code> sendRequest(exchange& ex, Stream& upstream,
                                                       outgoing& out, bool& pageFailed) {
    http::request_serializer<http::buffer_body> serializer(out.message);
    out.message.body().data = nullptr;
    out.message.body().more = out.hasBody;
    auto [headerError, n] = co_await http::async_write_header(upstream, serializer, noThrow);
    if (headerError || !out.hasBody)
        co_return headerError;
    if (!co_await sendContinue(ex)) {
        pageFailed = true;
        co_return asio::error::connection_aborted;
    }
    pieceBuffer piece;
    auto& parser = ex.parser;
    while (!parser.is_done()) {
        parser.get().body().data = piece.data();
        parser.get().body().size = piece.size();
        auto [readError, r] =
            co_await httpRead::readSome(ex.stream, ex.buffer, parser, pieceBuffer::size());
        if (readError && readError != http::error::need_buffer) {
            pageFailed = true;
            co_return readError;
        }
        std::size_t got = piece.size() - parser.get().body().size;
        if (got == 0)
            continue; // never hand an empty piece to the serializer: it would end the body
        out.message.body().data = piece.data();
        out.message.body().size = got;
        out.message.body().more = true;
        auto [writeError, w] = co_await http::async_write(upstream, serializer, noThrow);
        if (writeError && writeError != http::error::need_buffer)
            co_return writeError;
    }
    out.message.body().data = nullptr;
    out.message.body().size = 0;
    out.message.body().more = false;
    auto [endError, e] = co_await http::async_write(upstream, serializer, noThrow);
    co_return endError;
}

template asio::awaitable<boost::system::error_code>
sendRequest<plainStream>(exchange&, plainStream&, outgoing&, bool&);
template asio::awaitable<boost::system::error_code> sendRequest<tlsStream>(exchange&, tlsStream&,
                                                                           outgoing&, bool&);
