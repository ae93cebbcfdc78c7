#pragma once
// Opening a fresh connection to the POS server.
#include "ui/proxy/upstream_connection.hpp"
#include "ui/target.hpp"

#include <memory>

// A connected (and for "https", handshaken and verified) connection, or nothing. `tls` is the
// context for an "https" target; a plain one needs none (nullptr).
asio::awaitable<std::unique_ptr<upstreamConnection>> connectUpstream(const upstreamTarget& target,
                                                                     ssl::context* tls);
