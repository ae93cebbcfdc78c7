#pragma once
// Idle keep-alive connections to the one POS server. Only the UI server's thread touches it.
#include "ui/proxy/upstream_connection.hpp"

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class connectionPool {
  public:
    // A connection left idle for `idleLimit` is closed.
    explicit connectionPool(std::chrono::milliseconds idleLimit) : idleLimit_(idleLimit) {}
    // A connection that waited in the pool, or nothing. One the POS server closed since, or
    // sent something nobody asked for, is not used.
    std::unique_ptr<upstreamConnection> take();
    // Keeps a connection for the next call unless bytes beyond the answer were read from it:
    // they would be read as the next call's answer.
    void give(std::unique_ptr<upstreamConnection> connection);
    // Closes every idle connection and stops the idle timer.
    void clear();

  private:
    using clock = std::chrono::steady_clock;
    struct idleConnection {
        std::unique_ptr<upstreamConnection> connection;
        clock::time_point since;
    };
    void closeIdle();
    void armSweep(const asio::any_io_executor& executor);

    std::chrono::milliseconds idleLimit_;
    std::deque<idleConnection> idle_; // the longest idle first
    std::optional<asio::steady_timer> sweep_;
    bool armed_ = false;
};
