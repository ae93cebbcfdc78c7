#include "ui/proxy/connection_pool.hpp"

#include "net/socket_peek.hpp"

#include <algorithm>

namespace {

constexpr std::size_t maxIdleConnections = 64;

bool nothingUnread(upstreamConnection& connection) {
    return connection.buffer.size() == 0 && peekSocket(connection.socket()) == socketInput::nothing;
}

} // namespace

connectionPool::connectionPool(std::chrono::milliseconds idleLimit)
    : idleLimit_(idleLimit), self_(std::make_shared<connectionPool*>(this)) {}

connectionPool::~connectionPool() {
    // The idle connections and the timer close with the members; ends already on their way
    // find no pool.
    *self_ = nullptr;
}

std::unique_ptr<upstreamConnection> connectionPool::take() {
    closeIdle();
    while (!idle_.empty()) {
        const bool watched = idle_.back().watched;
        auto connection = std::move(idle_.back().connection);
        idle_.pop_back();
        if (watched) {
            boost::system::error_code ignored;
            connection->socket().cancel(ignored); // its watch ends: the call reads it now
        }
        if (nothingUnread(*connection)) {
            connection->reused = true;
            return connection;
        }
    }
    return nullptr;
}

void connectionPool::give(std::unique_ptr<upstreamConnection> connection) {
    // Bytes the parser read beyond the answer are seen here; bytes still on the socket, or its
    // end, are seen by the watch, and by take(), which looks at the socket anyway.
    if (connection->buffer.size() > 0)
        return; // closed here
    if (idle_.size() >= maxIdleConnections)
        idle_.pop_front();
    auto executor = connection->socket().get_executor();
    idle_.push_back({std::move(connection), clock::now(), nextId_++});
    schedule(executor);
    armSweep(executor);
}

void connectionPool::startLate() {
    // The connections back for a tick or more are watched now; those just back, at the next tick.
    const auto backBefore = clock::now() - std::chrono::milliseconds(5);
    bool later = false;
    for (auto& idle : idle_) {
        if (idle.watched)
            continue;
        if (idle.since > backBefore) {
            later = true;
            continue;
        }
        idle.watched = true;
        watch(idle);
    }
    if (later && !idle_.empty())
        schedule(idle_.front().connection->socket().get_executor());
}

void connectionPool::clear() {
    cancel();
    idle_.clear();
    if (sweep_)
        sweep_->cancel();
    armed_ = false;
}

void connectionPool::watch(idleConnection& idle) {
    // Nothing is due on an idle connection: whatever comes (its end, a reset, bytes) makes it
    // useless. The watch peeks at one byte into a scratch byte of the thread, so it holds no
    // buffer; unlike a wait for readiness it changes nothing of the socket's registration with
    // the system, which would cost a system call on every call the connection carries.
    static thread_local char probe = 0;
    idle.connection->socket().async_receive(
        asio::buffer(&probe, 1), tcp::socket::message_peek,
        [self = self_, id = idle.id](const boost::system::error_code& ec, std::size_t) {
            if (ec == asio::error::operation_aborted || *self == nullptr)
                return; // taken for a call, closed, or the pool is gone
            (*self)->drop(id);
        });
}

void connectionPool::drop(std::uint64_t id) {
    auto found = std::find_if(idle_.begin(), idle_.end(),
                              [id](const idleConnection& idle) { return idle.id == id; });
    if (found != idle_.end())
        idle_.erase(found);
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
    // The pool owns the timer: when the pool goes, the wait is cancelled with it (and an end
    // already on its way finds no pool).
    sweep_->async_wait([self = self_, executor](const boost::system::error_code& ec) {
        if (ec || *self == nullptr)
            return;
        connectionPool& pool = **self;
        pool.armed_ = false;
        pool.closeIdle();
        pool.armSweep(executor);
    });
}
