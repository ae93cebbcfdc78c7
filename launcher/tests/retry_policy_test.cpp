// The one place that decides what a failed try of a call becomes, and the reasons that errors
// of the network and of the answer's parser stand for.
#include "ui/proxy/retry_policy.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <gtest/gtest.h>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;

upstreamFailure failure(boost::system::error_code ec, failStep step, bool nothingRead = true) {
    upstreamFailure f{reasonOf(ec), step, "10.0.0.5:8250"};
    f.nothingRead = nothingRead;
    return f;
}

TEST(RetryPolicy, OnlyALostReusedConnectionWithoutAnyAnswerByteIsTriedAgain) {
    const auto reading = failStep::readingAnswer;
    struct {
        const char* name;
        upstreamFailure failure;
        bool mayRetry;
        verdict expected;
    } cases[] = {
        {"closed before any answer", failure(http::error::end_of_stream, reading), true,
         verdict::retry},
        {"reset: closed just before our request came",
         failure(asio::error::connection_reset, reading), true, verdict::retry},
        {"TLS cut short", failure(asio::ssl::error::stream_truncated, reading), true,
         verdict::retry},
        {"not safe to repeat", failure(http::error::end_of_stream, reading), false,
         verdict::badGateway},
        {"part of an answer came", failure(http::error::end_of_stream, reading, false), true,
         verdict::badGateway},
        {"a bad answer is no lost connection", failure(http::error::bad_version, reading), true,
         verdict::badGateway},
        {"timed out", failure(asio::error::timed_out, reading), true, verdict::badGateway},
        // Sending into a connection the POS server has closed.
        {"send: broken pipe", failure(asio::error::broken_pipe, failStep::sending), true,
         verdict::retry},
        {"send: reset", failure(asio::error::connection_reset, failStep::sending), true,
         verdict::retry},
        {"send: not safe to repeat", failure(asio::error::broken_pipe, failStep::sending), false,
         verdict::badGateway},
        {"send: timed out", failure(asio::error::timed_out, failStep::sending), true,
         verdict::badGateway},
        // A connection that could not be made is never tried again: the next would fail alike.
        {"refused", failure(asio::error::connection_refused, failStep::connecting), true,
         verdict::badGateway},
        {"connect timed out", failure(asio::error::timed_out, failStep::connecting), true,
         verdict::badGateway},
        // Once the answer has begun, nothing but a cut is left.
        {"answer cut off", failure(asio::error::connection_reset, failStep::relaying), true,
         verdict::cut},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide(c.failure, c.mayRetry), c.expected) << c.name;
}

TEST(RetryPolicy, ThePagesOwnFailureIsNeverTheGatewaysAndNeverRetried) {
    upstreamFailure whileSending{failReason::reset, failStep::sending};
    upstreamFailure whileWaiting{failReason::other, failStep::readingAnswer};
    whileSending.pageSide = whileWaiting.pageSide = true;
    // The page's upload broke off: it may still be there to read the 502.
    EXPECT_EQ(decide(whileSending, true), verdict::badGateway);
    EXPECT_EQ(decide(whileWaiting, true), verdict::pageGone);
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
