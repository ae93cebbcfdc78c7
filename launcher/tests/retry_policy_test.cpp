// When the proxy sends a call once more on a fresh connection.
#include "ui/proxy/retry_policy.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/http/error.hpp>
#include <gtest/gtest.h>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;

TEST(RetryPolicy, OnlyALostReusedConnectionWithoutAnyAnswerByteIsTriedAgain) {
    struct {
        const char* name;
        bool mayRetry;
        boost::system::error_code ec;
        std::size_t unread;
        bool again;
    } cases[] = {
        {"closed before any answer", true, http::error::end_of_stream, 0, true},
        {"reset: closed just before our request came", true, asio::error::connection_reset, 0,
         true},
        {"TLS cut short", true, asio::ssl::error::stream_truncated, 0, true},
        {"not safe to repeat", false, http::error::end_of_stream, 0, false},
        {"part of an answer came", true, http::error::end_of_stream, 5, false},
        {"a bad answer is no lost connection", true, http::error::bad_version, 0, false},
        {"the page went away", true, asio::error::operation_aborted, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(retryAfterNoAnswer(c.mayRetry, c.ec, c.unread), c.again) << c.name;
}

TEST(RetryPolicy, ASendThatFailsIsTriedAgainOnlyWhenTheConnectionWasLost) {
    struct {
        boost::system::error_code ec;
        bool mayRetry;
        bool again;
    } cases[] = {
        {asio::error::broken_pipe, true, true},
        {asio::error::connection_reset, true, true},
        {asio::error::broken_pipe, false, false},
        {asio::error::timed_out, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(retryAfterSendFailure(c.mayRetry, c.ec), c.again) << c.ec.message();
}

} // namespace
