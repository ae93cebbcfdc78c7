#include "ui/proxy/retry_policy.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/http/error.hpp>

bool isConnectionLoss(const boost::system::error_code& ec) {
    namespace asio = boost::asio;
    return ec == boost::beast::http::error::end_of_stream || ec == asio::error::eof ||
           ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
           ec == asio::error::connection_aborted || ec == asio::ssl::error::stream_truncated;
}

bool retryAfterSendFailure(bool mayRetry, const boost::system::error_code& ec) {
    return mayRetry && isConnectionLoss(ec);
}

bool retryAfterNoAnswer(bool mayRetry, const boost::system::error_code& ec, std::size_t unread) {
    // A reset counts as well as an orderly end: a POS server that closed the connection just
    // before our request reached it answers that request with a reset.
    return mayRetry && isConnectionLoss(ec) && unread == 0;
}
