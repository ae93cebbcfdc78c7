#include "ui/proxy/retry_policy.hpp"

namespace http = boost::beast::http;

namespace {

bool safeToRepeat(http::verb method) {
    return method == http::verb::get || method == http::verb::head ||
           method == http::verb::options || method == http::verb::trace;
}

bool carriesIdempotencyKey(const http::request_header<>& request) {
    return request.count("Idempotency-Key") + request.count("X-Idempotency-Key") > 0;
}

} // namespace

retryPolicy::retryPolicy(const http::request_header<>& request, bool hasBody)
    : replayable_(!hasBody && (safeToRepeat(request.method()) || carriesIdempotencyKey(request))) {}

verdict retryPolicy::decide(const upstreamFailure& failure, bool reusedConnection) const {
    // The page's request broke off while it was passed on: the page may still read an answer.
    if (failure.pageSide)
        return failure.step == failStep::sending ? verdict::badGateway : verdict::pageGone;
    if (failure.step == failStep::relaying)
        return verdict::cut;
    // A reset counts as well as an orderly end: a POS server that closed the connection just
    // before our request reached it answers that request with a reset.
    const bool lost = failure.reason == failReason::closed || failure.reason == failReason::reset;
    const bool beforeAnyAnswer = failure.step == failStep::sending ||
                                 (failure.step == failStep::readingAnswer && failure.nothingRead);
    if (replayable_ && reusedConnection && lost && beforeAnyAnswer)
        return verdict::retry;
    return verdict::badGateway;
}
