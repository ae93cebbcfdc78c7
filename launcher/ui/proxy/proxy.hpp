#pragma once
// The reverse proxy to the POS server for "/api/" and "/healthz".
#include "net/target.hpp"
#include "ui/exchange.hpp"

#include <functional>

struct proxyHandler {
    std::function<asio::awaitable<void>(exchange&)> handle;
    // Closes the POS server connections that wait idle in the pool, and their idle timer: the
    // server is stopping. Calls under way are not touched.
    std::function<void()> closeIdle;
};

proxyHandler makeProxy(const upstreamTarget& target);

// The answer for any failure before the POS server's answer has started: 502 with a fixed
// JSON message that the page shows to the cashier.
asio::awaitable<void> proxyErrorHandler(exchange& ex);
