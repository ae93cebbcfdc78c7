#pragma once
// Sending the re-addressed request to the POS server, the page's body streamed piece by piece.
#include "ui/proxy/request_rewrite.hpp"
#include "ui/proxy/upstream_connection.hpp"

// Writes the request to the POS server. `pageFailed` tells whether a failure came from the
// page's side.
template <class Stream>
asio::awaitable<boost::system::error_code> sendRequest(exchange& ex, Stream& upstream,
                                                       outgoing& out, bool& pageFailed);
