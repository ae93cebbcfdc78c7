#pragma once
// The reverse proxy to the POS server for "/api/" and "/healthz".
#include "ui/exchange.hpp"
#include "ui/target.hpp"

#include <functional>

std::function<asio::awaitable<void>(exchange&)> makeProxy(const upstreamTarget& target);

// The answer for any failure before the POS server's answer has started: 502 with a fixed
// JSON message that the page shows to the cashier.
asio::awaitable<void> proxyErrorHandler(exchange& ex);
