#pragma once
// After "101 Switching Protocols": the page's connection and the POS server's joined byte for
// byte until both sides have ended.
#include "ui/proxy/upstream_connection.hpp"

// Joins the two connections, starting with whatever each side had already sent beyond the HTTP
// exchange (`upstreamBuffer` and the page's buffer).
template <class Stream>
asio::awaitable<void> tunnel(exchange& ex, Stream& upstream, beast::flat_buffer& upstreamBuffer);
