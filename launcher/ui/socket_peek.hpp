#pragma once
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>

// What a connected socket holds for reading right now, looked at without taking it and without
// waiting, with Asio's own calls: the same on every platform. The socket stays in non-blocking
// mode afterwards: only synchronous calls (this one) heed that mode, and switching it back off
// would also make the descriptor blocking under an asynchronous operation already waiting.
enum class socketInput { nothing, data, closed };

inline socketInput peekSocket(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ec;
    if (!socket.non_blocking())
        socket.non_blocking(true, ec);
    if (ec)
        return socketInput::closed;
    char probe = 0;
    const std::size_t got = socket.receive(boost::asio::buffer(&probe, 1),
                                           boost::asio::ip::tcp::socket::message_peek, ec);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again)
        return socketInput::nothing;
    return !ec && got > 0 ? socketInput::data : socketInput::closed;
}
