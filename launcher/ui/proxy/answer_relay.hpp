#pragma once
// Relaying the POS server's answer to the page: headers filtered, the body passed on piece by
// piece with a flush after each (an event stream reaches the page event by event).
#include "ui/proxy/page_watch.hpp"
#include "ui/proxy/upstream_connection.hpp"

// Relays the answer whose head `parser` holds. Returns whether the upstream connection can be
// used again.
template <class Stream>
asio::awaitable<bool>
relayAnswer(exchange& ex, Stream& upstream, beast::flat_buffer& upstreamBuffer,
            http::response_parser<http::buffer_body>& parser, watchScope& watch);
