#pragma once
// A time limit on what is pending on one socket: when it passes first, the socket is closed,
// which ends every operation on it, and expired() tells that the limit ended them. Closing
// rather than cancelling: it ends a pending connect on every platform.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <memory>

class socketDeadline {
  public:
    socketDeadline(boost::asio::ip::tcp::socket& socket, std::chrono::milliseconds limit)
        : timer_(socket.get_executor(), limit), state_(std::make_shared<shared>()) {
        timer_.async_wait([state = state_, &socket](const boost::system::error_code& ec) {
            // `over`: the operation ended first and the scope is left; the socket may be gone.
            if (ec || state->over)
                return;
            state->expired = true;
            boost::system::error_code ignored;
            socket.close(ignored);
        });
    }
    // The timer's own end cancels its wait; `over` covers a wait that has already finished and
    // whose handler is still to run.
    ~socketDeadline() { state_->over = true; }
    socketDeadline(const socketDeadline&) = delete;
    socketDeadline& operator=(const socketDeadline&) = delete;

    bool expired() const { return state_->expired; }

  private:
    struct shared {
        bool expired = false;
        bool over = false;
    };
    boost::asio::steady_timer timer_;
    std::shared_ptr<shared> state_;
};
