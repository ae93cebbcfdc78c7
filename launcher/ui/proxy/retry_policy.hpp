#pragma once
// The one place that decides whether a call goes to the POS server once more, and what a failed
// try becomes otherwise. Only a connection that waited in the pool may have been closed by the
// POS server in the meantime, so only such a connection, lost before any answer byte, is worth
// one more try on a fresh one (which is never tried again: it would fail alike); and only a
// request that is safe to send twice is sent twice. Everything else before the answer has begun
// is a 502; after it has begun, the page's connection is cut.
#include "ui/proxy/upstream_failure.hpp"

#include <boost/beast/http/message.hpp>

enum class verdict {
    retry,      // once more, on a fresh connection
    badGateway, // the 502 answer
    cut,        // the answer had begun: the page's connection ends without a proper end
    pageGone,   // the page went away: nobody is left to answer
};

class retryPolicy {
  public:
    // Fixed from the page's request before the first try. A request goes twice only without a
    // body (the body streams through once and is gone) and with a method safe to repeat, or with
    // an idempotency key, by which the POS server knows a repeat and does not act on it twice.
    retryPolicy(const boost::beast::http::request_header<>& request, bool hasBody);

    // What a failed try becomes. `reusedConnection`: the try was on a connection from the pool.
    verdict decide(const upstreamFailure& failure, bool reusedConnection) const;

  private:
    bool replayable_;
};
