#include "ui/proxy/connection_pool.hpp"

#include "ui/socket_peek.hpp"

namespace {

constexpr std::size_t maxIdleConnections = 64;

bool nothingUnread(upstreamConnection& connection) {
    return connection.buffer.size() == 0 && peekSocket(connection.socket()) == socketInput::nothing;
}

} // namespace

std::unique_ptr<upstreamConnection> connectionPool::take() {
    while (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        if (nothingUnread(*connection)) {
            connection->reused = true;
            return connection;
        }
    }
    return nullptr;
}

void connectionPool::give(std::unique_ptr<upstreamConnection> connection) {
    // Bytes the parser read beyond the answer are seen here; bytes still on the socket, or its
    // end, are seen by take(), which looks at the socket anyway: looking twice would cost a
    // system call on every call.
    if (connection->buffer.size() > 0)
        return; // closed here
    if (idle_.size() >= maxIdleConnections)
        idle_.pop_front();
    idle_.push_back(std::move(connection));
}
