#pragma once
// Relaying the POS server's answer to the page: headers filtered, the body passed on piece by
// piece with a flush after each (an event stream reaches the page event by event).
#include "ui/proxy/page_watch.hpp"
#include "ui/proxy/upstream_connection.hpp"
#include "ui/proxy/upstream_failure.hpp"

#include <optional>

struct relayEnd {
    bool reusable = false; // the upstream connection can serve another call
    // The POS server's answer broke off; the page's connection has been cut (unless the page
    // had gone: then the failure is the page's).
    std::optional<upstreamFailure> failure;
};

// Relays the answer whose head `parser` holds.
template <class Stream>
asio::awaitable<relayEnd>
relayAnswer(exchange& ex, Stream& upstream, beast::flat_buffer& upstreamBuffer,
            http::response_parser<http::buffer_body>& parser, watchScope& watch);
