#pragma once
// Watches the page's connection from the moment its request has gone to the POS server until
// the exchange ends: a page that gives up (a call abandoned while the POS server hangs, an event
// stream closed) cuts the exchange with the POS server at once instead of holding the
// connection, and counting as activity, until the POS server answers.
#include "ui/exchange.hpp"

#include <memory>

struct pageWatch;

class watchScope {
  public:
    watchScope(exchange& ex, tcp::socket& upstream);
    ~watchScope();
    watchScope(const watchScope&) = delete;
    watchScope& operator=(const watchScope&) = delete;
    void arm();
    // Ends the watch early: once the POS server's answer has been read whole there is nothing
    // left to cut, and a watch still armed would only look at the page's next request.
    void disarm();
    bool pageGone() const;

  private:
    tcp::socket& page_;
    std::shared_ptr<pageWatch> watch_;
    bool armed_ = false;
};
