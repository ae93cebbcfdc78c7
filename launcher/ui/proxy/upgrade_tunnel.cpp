#include "ui/proxy/upgrade_tunnel.hpp"

#include "net/socket_peek.hpp"
#include "ui/proxy/piece_buffer.hpp"
#include "ui/proxy/upstream_failure.hpp"

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <chrono>
#include <memory>

namespace {

// While one side does not take what the other sent, the sender is looked at now and then for its
// end (one system call per look); once it has gone, the side that does not read gets this long
// to take the rest before both connections end. Without it, a POS server that stops reading
// holds a page that has gone, and the page's connection, as long as it likes.
constexpr auto firstLook = std::chrono::milliseconds(20);
constexpr auto longestLookGap = std::chrono::milliseconds(250);
constexpr auto leftToTakeAfterEnd = std::chrono::seconds(1);

// Ends when `from` has hung up and a while has passed since; never while it is there.
template <class Socket> asio::awaitable<void> goneAwhile(Socket& from) {
    asio::steady_timer timer(from.get_executor());
    auto gap = std::chrono::milliseconds(firstLook);
    while (!peerHungUp(from)) {
        timer.expires_after(gap);
        auto [ec] = co_await timer.async_wait(noThrow);
        if (ec)
            co_return;
        gap = std::min(gap * 2, std::chrono::milliseconds(longestLookGap));
    }
    timer.expires_after(leftToTakeAfterEnd);
    co_await timer.async_wait(noThrow);
}

// Writes to `to` what was read from `from`; an error when `to` does not take it and `from` has
// gone meanwhile.
template <class From, class To>
asio::awaitable<boost::system::error_code> passOn(From& from, To& to, const char* data,
                                                  std::size_t size) {
    using namespace asio::experimental::awaitable_operators;
    auto done = co_await (asio::async_write(to, asio::buffer(data, size), noThrow) ||
                          goneAwhile(rawSocket(from)));
    if (done.index() == 1)
        co_return asio::error::timed_out;
    co_return std::get<0>(std::get<0>(done));
}

// Copies bytes one way until the source ends; then passes the end on as a half-close.
template <class From, class To>
asio::awaitable<void> pipe(From& from, To& to, std::shared_ptr<bool> failed) {
    pieceBuffer piece;
    for (;;) {
        auto [readError, n] =
            co_await from.async_read_some(asio::buffer(piece.data(), piece.size()), noThrow);
        if (n > 0) {
            auto writeError = co_await passOn(from, to, piece.data(), n);
            if (writeError) {
                *failed = true;
                break;
            }
        }
        if (readError) {
            if (!isConnectionLoss(readError) || readError == asio::error::connection_reset)
                *failed = true;
            break;
        }
    }
    boost::system::error_code ignored;
    if (*failed) {
        // One side broke: end both, so that the other direction stops too.
        rawSocket(from).shutdown(tcp::socket::shutdown_both, ignored);
        rawSocket(to).shutdown(tcp::socket::shutdown_both, ignored);
        rawSocket(from).cancel(ignored);
        rawSocket(to).cancel(ignored);
    } else {
        rawSocket(to).shutdown(tcp::socket::shutdown_send, ignored);
    }
}

} // namespace

template <class Stream>
asio::awaitable<void> tunnel(exchange& ex, Stream& upstream, beast::flat_buffer& upstreamBuffer) {
    ex.keepAlive = false;
    if (upstreamBuffer.size() > 0) {
        auto [ec, n] = co_await asio::async_write(ex.stream, upstreamBuffer.data(), noThrow);
        if (ec)
            co_return;
        upstreamBuffer.consume(n);
    }
    if (ex.buffer.size() > 0) {
        auto [ec, n] = co_await asio::async_write(upstream, ex.buffer.data(), noThrow);
        if (ec)
            co_return;
        ex.buffer.consume(n);
    }
    auto executor = co_await asio::this_coro::executor;
    auto failed = std::make_shared<bool>(false);
    // Both directions run at once; this coroutine waits for the page-bound one through a
    // channel-free rendezvous: each side signals the timer when it ends.
    asio::steady_timer bothDone(executor, asio::steady_timer::time_point::max());
    int running = 2;
    auto finish = [&running, &bothDone] {
        if (--running == 0)
            bothDone.cancel();
    };
    asio::co_spawn(executor, pipe(ex.stream, upstream, failed),
                   [&finish](std::exception_ptr) { finish(); });
    asio::co_spawn(executor, pipe(upstream, ex.stream, failed),
                   [&finish](std::exception_ptr) { finish(); });
    while (running > 0)
        co_await bothDone.async_wait(noThrow);
}

template asio::awaitable<void> tunnel<serverStream>(exchange&, serverStream&, beast::flat_buffer&);
