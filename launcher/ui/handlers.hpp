#pragma once
// The handlers behind the routes of the loopback UI server.
#include "net/target.hpp"
#include "ui/exchange.hpp"

#include <functional>

struct handlers {
    std::function<asio::awaitable<void>(exchange&)> proxy;    // "/api/" and "/healthz"
    std::function<asio::awaitable<void>(exchange&)> frontend; // every other path
    std::function<void()> stop; // lets go of what waits idle: the server is stopping
};

// Builds the handlers for the POS server at `target`.
handlers makeHandlers(const upstreamTarget& target);
