#pragma once
// Sending the page's request to the POS server: its head, then its body as the page sends it.
#include "ui/proxy/page_watch.hpp"
#include "ui/proxy/request_rewrite.hpp"
#include "ui/proxy/upstream_connection.hpp"

#include <memory>

// Sends the request, its body (if any) read from the page piece by piece. `pageFailed` tells that
// the error is the page's: its body broke off, or it could not be told to go on.
template <class Stream>
asio::awaitable<boost::system::error_code> sendRequest(exchange& ex, Stream& upstream,
                                                       outgoing& out, bool& pageFailed);

struct sendingState;

// A request with a body, sent on a task of its own while the answer is awaited: a POS server
// that answers before it has taken the whole body (a 401 or a 413 to an upload) is heard at once,
// and one that stops taking it pins nothing. Whoever starts it stops it before anything it uses
// goes away.
template <class Stream> class requestSending {
  public:
    requestSending(exchange& ex, Stream& upstream, outgoing& out, watchScope& watch);
    void start();
    bool running() const;
    // Cuts the sending short if it is still under way, and waits until its task has ended.
    asio::awaitable<void> stop();
    // How the sending ended by itself (nothing when cut short or still running).
    bool failed() const;
    bool pageFailed() const;
    const boost::system::error_code& error() const;

  private:
    exchange& ex_;
    Stream& upstream_;
    outgoing& out_;
    watchScope& watch_;
    std::shared_ptr<sendingState> state_;
};
