#include "ui/proxy/connection_pool.hpp"

#include "ui/socket_peek.hpp"

namespace {

constexpr std::size_t maxIdleConnections = 64;

bool nothingUnread(upstreamConnection& connection) {
    return connection.buffer.size() == 0 && peekSocket(connection.socket()) == socketInput::nothing;
}

} // namespace

std::unique_ptr<upstreamConnection> connectionPool::take() {
    closeIdle();
    while (!idle_.empty()) {
        auto connection = std::move(idle_.back().connection);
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
    auto executor = connection->socket().get_executor();
    idle_.push_back({std::move(connection), clock::now()});
    armSweep(executor);
}

void connectionPool::clear() {
    idle_.clear();
    if (sweep_)
        sweep_->cancel();
    armed_ = false;
}

void connectionPool::closeIdle() {
    const auto now = clock::now();
    while (!idle_.empty() && now - idle_.front().since >= idleLimit_)
        idle_.pop_front();
}

void connectionPool::armSweep(const asio::any_io_executor& executor) {
    if (armed_ || idle_.empty())
        return;
    if (!sweep_)
        sweep_.emplace(executor);
    armed_ = true;
    sweep_->expires_at(idle_.front().since + idleLimit_);
    // The pool owns the timer: when the pool goes, the wait is cancelled with it.
    sweep_->async_wait([this, executor](const boost::system::error_code& ec) {
        if (ec)
            return; // cancelled: the pool may be gone
        armed_ = false;
        closeIdle();
        armSweep(executor);
    });
}
