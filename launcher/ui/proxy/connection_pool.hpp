#pragma once
// Idle keep-alive connections to the one POS server. Only the UI server's thread touches it.
#include "ui/proxy/late_start.hpp"
#include "ui/proxy/upstream_connection.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class connectionPool final : private lateStart {
  public:
    // A connection left idle for `idleLimit` is closed.
    explicit connectionPool(std::chrono::milliseconds idleLimit);
    ~connectionPool();
    connectionPool(const connectionPool&) = delete;
    connectionPool& operator=(const connectionPool&) = delete;
    // A connection that waited in the pool, or nothing. One the POS server closed since, or
    // sent something nobody asked for, is not used.
    std::unique_ptr<upstreamConnection> take();
    // Keeps a connection for the next call unless bytes beyond the answer were read from it:
    // they would be read as the next call's answer. While it waits, the connection is watched:
    // when the POS server closes it (its own idle limit, a restart) or writes to it, it is
    // closed here at once instead of being held half-closed until the next call or the limit.
    // The watch begins 10 to 20 ms after the connection comes back: one taken again before then
    // (the next call of a busy page) costs no watch, nor its cancel.
    void give(std::unique_ptr<upstreamConnection> connection);
    // Closes every idle connection and stops the idle timer.
    void clear();

  private:
    using clock = std::chrono::steady_clock;
    struct idleConnection {
        std::unique_ptr<upstreamConnection> connection;
        clock::time_point since;
        std::uint64_t id; // tells a watch's connection from a later one at the same address
        bool watched = false;
    };
    void startLate() override;
    void closeIdle();
    void armSweep(const asio::any_io_executor& executor);
    void watch(idleConnection& idle);
    void drop(std::uint64_t id);

    std::chrono::milliseconds idleLimit_;
    std::deque<idleConnection> idle_; // the longest idle first
    std::optional<asio::steady_timer> sweep_;
    bool armed_ = false;
    std::uint64_t nextId_ = 0;
    // What the watches of idle connections reach the pool through: cleared when the pool goes,
    // since a watch's end may already be on its way when its connection is closed.
    std::shared_ptr<connectionPool*> self_;
};
