#pragma once
// One try of a call on one connection to the POS server: the request out, the answer (or the
// upgrade) back to the page.
#include "ui/proxy/request_rewrite.hpp"
#include "ui/proxy/retry_policy.hpp"
#include "ui/proxy/upstream_connection.hpp"

// `mayRetry`: the call may go again on a fresh connection when this one turns out closed.
// `reusable` tells whether the connection may serve another call.
template <class Stream>
asio::awaitable<attempt> exchangeOn(exchange& ex, upstreamConnection& connection, Stream& upstream,
                                    outgoing& out, bool mayRetry, bool& reusable);
