#include "ui/proxy/retry_policy.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/http/error.hpp>

bool isConnectionLoss(const boost::system::error_code& ec) {
    const failReason reason = reasonOf(ec);
    return reason == failReason::closed || reason == failReason::reset;
}

verdict decide(const upstreamFailure& failure, bool mayRetry) {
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
    if (mayRetry && lost && beforeAnyAnswer)
        return verdict::retry;
    return verdict::badGateway;
}
