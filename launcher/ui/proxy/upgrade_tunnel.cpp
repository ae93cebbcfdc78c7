#include "ui/proxy/upgrade_tunnel.hpp"

#include "ui/proxy/piece_buffer.hpp"
#include "ui/proxy/retry_policy.hpp"

#include <memory>

namespace {

// Copies bytes one way until the source ends; then passes the end on as a half-close.
template <class From, class To>
asio::awaitable<void> pipe(From& from, To& to, std::shared_ptr<bool> failed) {
    pieceBuffer piece;
    for (;;) {
        auto [readError, n] =
            co_await from.async_read_some(asio::buffer(piece.data(), piece.size()), noThrow);
        if (n > 0) {
            auto [writeError, w] =
                co_await asio::async_write(to, asio::buffer(piece.data(), n), noThrow);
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

template asio::awaitable<void> tunnel<plainStream>(exchange&, plainStream&, beast::flat_buffer&);
template asio::awaitable<void> tunnel<tlsStream>(exchange&, tlsStream&, beast::flat_buffer&);
