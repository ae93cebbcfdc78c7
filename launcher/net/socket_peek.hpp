#pragma once
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

// What a connected socket holds for reading right now, looked at without taking it and without
// waiting, with Asio's own calls: the same on every platform. The socket stays in non-blocking
// mode afterwards: only synchronous calls (this one) heed that mode, and switching it back off
// would also make the descriptor blocking under an asynchronous operation already waiting.
enum class socketInput { nothing, data, closed };

template <class Executor>
socketInput peekSocket(boost::asio::basic_stream_socket<boost::asio::ip::tcp, Executor>& socket) {
    boost::system::error_code ec;
    if (!socket.non_blocking())
        socket.non_blocking(true, ec);
    if (ec)
        return socketInput::closed;
    char probe = 0;
    const std::size_t got =
        socket.receive(boost::asio::buffer(&probe, 1), boost::asio::socket_base::message_peek, ec);
    if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again)
        return socketInput::nothing;
    return !ec && got > 0 ? socketInput::data : socketInput::closed;
}

// Whether the other end has closed or reset the connection, even while bytes it sent before
// still wait unread ahead of its end (a next request, the rest of a body): what peekSocket cannot
// see past. Looks without waiting and without taking anything. Linux tells an orderly end apart
// from waiting bytes (POLLRDHUP); elsewhere a reset or a connection closed both ways shows.
template <class Executor>
bool peerHungUp(boost::asio::basic_stream_socket<boost::asio::ip::tcp, Executor>& socket) {
    if (!socket.is_open())
        return true;
#ifdef _WIN32
    WSAPOLLFD probe{socket.native_handle(), POLLRDNORM, 0};
    if (WSAPoll(&probe, 1, 0) <= 0)
        return false;
#else
    short wanted = POLLIN;
#ifdef POLLRDHUP
    wanted |= POLLRDHUP;
#endif
    pollfd probe{socket.native_handle(), wanted, 0};
    if (poll(&probe, 1, 0) <= 0)
        return false;
#ifdef POLLRDHUP
    if (probe.revents & POLLRDHUP)
        return true;
#endif
#endif
    return (probe.revents & (POLLHUP | POLLERR)) != 0;
}
