#pragma once
// Writing to a connection what it takes at once, without a trip through the event loop: a head
// or an event of a few hundred bytes nearly always fits in the socket's send buffer, and an
// asynchronous write would post its completion and suspend the call only to resume it at once.
#include "net/no_throw.hpp"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>

namespace sendAtOnce {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Sends without waiting as much of `buffers` as the socket takes now, and then the rest, if
// any, as an asynchronous write. The socket stays in non-blocking mode, which only
// synchronous calls heed (see socket_peek.hpp).
template <class Executor, class Buffers>
asio::awaitable<boost::system::error_code> write(asio::basic_stream_socket<tcp, Executor>& socket,
                                                 const Buffers& buffers) {
    boost::system::error_code ec;
    if (!socket.non_blocking())
        socket.non_blocking(true, ec);
    std::size_t sent = 0;
    if (!ec)
        sent = socket.send(buffers, 0, ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again)
        ec = {};
    if (ec || sent == asio::buffer_size(buffers))
        co_return ec;
    boost::beast::buffers_suffix<Buffers> rest(buffers);
    rest.consume(sent);
    auto [writeError, n] = co_await asio::async_write(socket, rest, noThrow);
    co_return writeError;
}

} // namespace sendAtOnce
