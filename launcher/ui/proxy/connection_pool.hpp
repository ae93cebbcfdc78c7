#pragma once
// Idle keep-alive connections to the one POS server. Only the UI server's thread touches it.
#include "ui/proxy/upstream_connection.hpp"

#include <deque>
#include <memory>

class connectionPool {
  public:
    // A connection that waited in the pool, or nothing. One the POS server closed since, or
    // sent something nobody asked for, is not used.
    std::unique_ptr<upstreamConnection> take();
    // Keeps a connection for the next call unless bytes beyond the answer were read from it:
    // they would be read as the next call's answer.
    void give(std::unique_ptr<upstreamConnection> connection);

  private:
    std::deque<std::unique_ptr<upstreamConnection>> idle_;
};
