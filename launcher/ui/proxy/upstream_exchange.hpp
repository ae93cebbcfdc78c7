#pragma once
// One try of a call on one connection to the POS server: the request out, the answer (or the
// upgrade) back to the page.
#include "ui/proxy/request_rewrite.hpp"
#include "ui/proxy/retry_policy.hpp"
#include "ui/proxy/upstream_connection.hpp"

#include <optional>

// How a try ended: done, or the failure for the proxy to decide on.
struct attemptEnd {
    std::optional<upstreamFailure> failure;
    bool reusable = false; // the connection may serve another call
};

// `retries`: the call's rule for another try, by which a failed send may end the try at once.
template <class Stream>
asio::awaitable<attemptEnd> exchangeOn(exchange& ex, upstreamConnection& connection,
                                       Stream& upstream, outgoing& out, const retryPolicy& retries);
