#pragma once
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>

// What a connected socket holds for reading right now, looked at without taking it and without
// waiting: the same on every platform (the socket's own non-blocking flag is restored).
enum class socketInput { nothing, data, closed };

inline socketInput peekSocket(boost::asio::ip::tcp::socket& socket) {
    boost::system::error_code ec;
    const bool wasNonBlocking = socket.non_blocking();
    socket.non_blocking(true, ec);
    char probe = 0;
    std::size_t got = 0;
    if (!ec)
        got = socket.receive(boost::asio::buffer(&probe, 1),
                             boost::asio::ip::tcp::socket::message_peek, ec);
    boost::system::error_code ignored;
    socket.non_blocking(wasNonBlocking, ignored);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again)
        return socketInput::nothing;
    return !ec && got > 0 ? socketInput::data : socketInput::closed;
}
