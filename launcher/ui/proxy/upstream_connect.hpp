#pragma once
// Opening a fresh connection to the POS server, each step within its time limit.
#include "err_string.hpp"
#include "net/target.hpp"
#include "ui/proxy/proxy_limits.hpp"
#include "ui/proxy/upstream_connection.hpp"
#include "ui/proxy/upstream_failure.hpp"

#include <memory>

using connectResult = result<std::unique_ptr<upstreamConnection>, upstreamFailure>;

// A connected (and for "https", handshaken and verified) connection, or why there is none, in
// the words of the proxy's log. Each address the name gives is tried in turn; the failure is the
// last one's. `tls` is the context for an "https" target; a plain one needs none (nullptr).
asio::awaitable<connectResult> connectUpstream(const upstreamTarget& target, ssl::context* tls,
                                               const proxyLimits& limits);
