#pragma once
// When a call to the POS server is tried once more on a fresh connection. Only a connection
// that waited in the pool may have been closed by the POS server in the meantime, and only a
// request that is safe to send twice is sent twice.
#include <boost/system/error_code.hpp>
#include <cstddef>

// How an attempt to exchange with the POS server ended.
enum class attempt { done, retry, failed, abandoned };

// Whether an error means the other side closed or reset the connection.
bool isConnectionLoss(const boost::system::error_code& ec);

// Whether the request may go again after sending it on a reused connection failed with `ec`.
bool retryAfterSendFailure(bool mayRetry, const boost::system::error_code& ec);

// Whether the request may go again after the whole request went out and the connection was
// lost (`ec`: ended or reset) before any answer byte arrived (`unread`: bytes read, not parsed).
bool retryAfterNoAnswer(bool mayRetry, const boost::system::error_code& ec, std::size_t unread);
