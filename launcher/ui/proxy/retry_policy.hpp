#pragma once
// The one place that decides what a failed try of a call becomes. Only a connection that waited
// in the pool may have been closed by the POS server in the meantime, so only such a connection,
// lost before any answer byte, is worth one more try on a fresh one; and only a request that is
// safe to send twice is sent twice. Everything else before the answer has begun is a 502; after
// it has begun, the page's connection is cut.
#include "ui/proxy/upstream_failure.hpp"

#include <boost/system/error_code.hpp>

enum class verdict {
    retry,      // once more, on a fresh connection
    badGateway, // the 502 answer
    cut,        // the answer had begun: the page's connection ends without a proper end
    pageGone,   // the page went away: nobody is left to answer
};

// Whether an error means the other side closed or reset the connection.
bool isConnectionLoss(const boost::system::error_code& ec);

// `mayRetry`: the connection was reused and the request may go twice.
verdict decide(const upstreamFailure& failure, bool mayRetry);
