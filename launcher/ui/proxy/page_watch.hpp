#pragma once
// Watches the page's connection from the first byte of its request passed to the POS server until
// the exchange ends: a page that gives up (a call abandoned while the POS server hangs, an upload
// the POS server stopped taking, an event stream closed) cuts the exchange with the POS server at
// once instead of holding the connection, and counting as activity, until the POS server answers.
#include "ui/exchange.hpp"
#include "ui/proxy/late_start.hpp"

#include <memory>

struct pageWatch;

class watchScope final : private lateStart {
  public:
    watchScope(exchange& ex, tcp::socket& upstream);
    ~watchScope();
    watchScope(const watchScope&) = delete;
    watchScope& operator=(const watchScope&) = delete;
    // Watches while nothing else reads the page's connection: a wait for it to become readable,
    // which costs nothing while the page is quiet. The wait begins 10 to 20 ms later: a call
    // answered before then is not watched at all, which spares it a system call and a cancel. Bytes
    // that arrive (the page's next request) are left for later, and from then on the connection is
    // looked at now and then for its end.
    void arm();
    // Watches while the request body is still read from the page: only looks, now and then.
    void armLooking();
    // Ends the watch early: once the POS server's answer has been read whole there is nothing
    // left to cut, and a watch still armed would only look at the page's next request.
    void disarm();
    bool pageGone() const;

  private:
    void startLate() override;
    std::shared_ptr<pageWatch> watch_;
};
