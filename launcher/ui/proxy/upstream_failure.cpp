/*
 * Boils the error codes of sockets, name lookup, TLS and HTTP parsing down to a few reasons, and
 * puts a failure into words. reasonOf does the sorting; retryPolicy decides by its result, and
 * isConnectionLoss builds on it. describe joins the texts for reason and step with the server's
 * address.
 */
#include "ui/proxy/upstream_failure.hpp"

#include <boost/asio/error.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>

failReason reasonOf(const boost::system::error_code& ec) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    if (ec == asio::error::connection_refused)
        return failReason::refused;
    if (ec == asio::error::timed_out || ec == boost::beast::error::timeout)
        return failReason::timedOut;
    // A write into a connection the other side has reset reports a broken pipe.
    if (ec == asio::error::connection_reset || ec == asio::error::broken_pipe ||
        ec == asio::error::connection_aborted)
        return failReason::reset;
    // An end between messages, in the middle of one, or of a TLS stream without its closing notice
    // all count as closed, which retryPolicy may answer with another try.
    if (ec == http::error::end_of_stream || ec == http::error::partial_message ||
        ec == asio::error::eof || ec == asio::ssl::error::stream_truncated)
        return failReason::closed;
    if (ec == http::error::header_limit || ec == http::error::body_limit ||
        ec == http::error::buffer_overflow)
        return failReason::tooLarge;
    if (ec == asio::error::host_not_found || ec == asio::error::host_not_found_try_again ||
        ec == asio::error::no_data || ec == asio::error::service_not_found)
        return failReason::unresolved;
    if (ec == asio::error::host_unreachable || ec == asio::error::network_unreachable ||
        ec == asio::error::network_down)
        return failReason::unreachable;
    // bad_version only serves to get at Beast's HTTP category. This test must stay below those for
    // end_of_stream and header_limit, which share the category and would otherwise become
    // badAnswer.
    if (ec.category() == http::make_error_code(http::error::bad_version).category())
        return failReason::badAnswer;
    // A cancelled operation (operation_aborted) ends up here too, so isConnectionLoss is false for
    // it.
    return failReason::other;
}

// An orderly end and a reset both count; a caller that must tell them apart, as pipe() does,
// checks the code itself.
bool isConnectionLoss(const boost::system::error_code& ec) {
    const failReason reason = reasonOf(ec);
    return reason == failReason::closed || reason == failReason::reset;
}

std::string_view reasonText(failReason reason) {
    switch (reason) {
    case failReason::refused:
        return "connection refused";
    case failReason::timedOut:
        return "timed out";
    case failReason::reset:
        return "connection reset";
    case failReason::closed:
        return "connection closed early";
    case failReason::badAnswer:
        return "bad answer";
    case failReason::tooLarge:
        return "answer too large";
    case failReason::unresolved:
        return "name not resolved";
    case failReason::unreachable:
        return "host unreachable";
    case failReason::tlsRefused:
        return "TLS handshake failed";
    case failReason::notPassedOn:
        return "request not passed on";
    case failReason::other:
        break;
    }
    return "failed";
}

namespace {

// Each text brings its own spaces, because describe adds no separators.
std::string_view stepText(failStep step) {
    switch (step) {
    case failStep::connecting:
        return " while connecting to ";
    case failStep::tlsHandshake:
        return " during the TLS handshake with ";
    case failStep::sending:
        return " while sending the request to ";
    case failStep::readingAnswer:
        return " while reading the answer from ";
    case failStep::relaying:
        return " while relaying the answer from ";
    }
    return " with ";
}

} // namespace

// A reset while sending to "pos:9000" gives "connection reset while sending the request to
// pos:9000".
std::string describe(const upstreamFailure& failure) {
    std::string text(reasonText(failure.reason));
    text += stepText(failure.step);
    text += failure.address;
    return text;
}
