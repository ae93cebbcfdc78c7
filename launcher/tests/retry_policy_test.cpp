// What a failed try of a call becomes, where the wire cannot show it on demand: what makes a
// request safe to send twice, a send that fails, a TLS connection cut short, a page that goes.
// (A pooled connection closed or reset before any answer, or after part of one, and the
// idempotency keys are checked on the wire in proxy_test.cpp.) And the reasons that errors of
// the network and of the answer's parser stand for.
#include "ui/proxy/retry_policy.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <gtest/gtest.h>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;

http::request_header<> request(http::verb method, const char* keyHeader = nullptr) {
    http::request_header<> head;
    head.method(method);
    head.target("/api/pay");
    if (keyHeader)
        head.set(keyHeader, "pay-7f3a");
    return head;
}

// The failure that is tried again when anything is: the pooled connection, lost as the request
// went out.
const upstreamFailure lostWhileSending{failReason::reset, failStep::sending, "10.0.0.5:8250"};

TEST(RetryPolicy, ARequestGoesTwiceOnlyWithoutABodyAndWhenSafeToRepeatOrKeyed) {
    struct {
        const char* name;
        http::request_header<> head;
        bool hasBody;
        bool retried;
    } cases[] = {
        {"HEAD", request(http::verb::head), false, true},
        {"OPTIONS", request(http::verb::options), false, true},
        // A void or a refund without a key is not sent twice, whatever HTTP says of DELETE.
        {"DELETE", request(http::verb::delete_), false, false},
        // The body streamed through once and is gone.
        {"a GET with a body", request(http::verb::get), true, false},
        {"a keyed payment with a body", request(http::verb::post, "Idempotency-Key"), true, false},
    };
    for (const auto& c : cases) {
        const retryPolicy policy(c.head, c.hasBody);
        EXPECT_EQ(policy.decide(lostWhileSending, true) == verdict::retry, c.retried) << c.name;
    }
}

TEST(RetryPolicy, AFailureTheWireCannotStageGoesAgainOnlyWhenTheConnectionWasLost) {
    const retryPolicy get(request(http::verb::get), false);
    auto failure = [](boost::system::error_code ec, failStep step) {
        upstreamFailure f{reasonOf(ec), step, "10.0.0.5:8250"};
        f.nothingRead = true;
        return f;
    };
    struct {
        const char* name;
        upstreamFailure failure;
        verdict expected;
    } cases[] = {
        // Sending into a connection the POS server has closed.
        {"send: broken pipe", failure(asio::error::broken_pipe, failStep::sending), verdict::retry},
        {"send: timed out", failure(asio::error::timed_out, failStep::sending),
         verdict::badGateway},
        {"TLS cut short before any answer",
         failure(asio::ssl::error::stream_truncated, failStep::readingAnswer), verdict::retry},
    };
    for (const auto& c : cases)
        EXPECT_EQ(get.decide(c.failure, true), c.expected) << c.name;
}

TEST(RetryPolicy, ThePagesOwnFailureIsNeverTheGatewaysAndNeverRetried) {
    const retryPolicy get(request(http::verb::get), false);
    upstreamFailure whileSending{failReason::reset, failStep::sending};
    upstreamFailure whileWaiting{failReason::other, failStep::readingAnswer};
    whileSending.pageSide = whileWaiting.pageSide = true;
    // The page's upload broke off: it may still be there to read the 502.
    EXPECT_EQ(get.decide(whileSending, true), verdict::badGateway);
    EXPECT_EQ(get.decide(whileWaiting, true), verdict::pageGone);
}

TEST(RetryPolicy, EachErrorStandsForTheReasonTheLogNames) {
    struct {
        boost::system::error_code ec;
        failReason reason;
        const char* text;
    } cases[] = {
        {asio::error::connection_refused, failReason::refused, "connection refused"},
        {asio::error::timed_out, failReason::timedOut, "timed out"},
        {boost::beast::error::timeout, failReason::timedOut, "timed out"},
        {asio::error::connection_reset, failReason::reset, "connection reset"},
        {asio::error::broken_pipe, failReason::reset, "connection reset"},
        {http::error::end_of_stream, failReason::closed, "connection closed early"},
        {http::error::partial_message, failReason::closed, "connection closed early"},
        {asio::error::eof, failReason::closed, "connection closed early"},
        {http::error::bad_version, failReason::badAnswer, "bad answer"},
        {http::error::bad_field, failReason::badAnswer, "bad answer"},
        {http::error::bad_chunk, failReason::badAnswer, "bad answer"},
        {http::error::header_limit, failReason::tooLarge, "answer too large"},
        {http::error::buffer_overflow, failReason::tooLarge, "answer too large"},
        {asio::error::host_not_found, failReason::unresolved, "name not resolved"},
        {asio::error::network_unreachable, failReason::unreachable, "host unreachable"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reasonOf(c.ec), c.reason) << c.ec.message();
        EXPECT_EQ(reasonText(reasonOf(c.ec)), c.text) << c.ec.message();
    }
    EXPECT_EQ(describe({failReason::timedOut, failStep::connecting, "192.168.1.10:8250"}),
              "timed out while connecting to 192.168.1.10:8250");
    EXPECT_EQ(describe({failReason::reset, failStep::relaying, "192.168.1.10:8250"}),
              "connection reset while relaying the answer from 192.168.1.10:8250");
}

} // namespace
