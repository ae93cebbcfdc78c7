#pragma once
// The proxy's log lines: one per call that became a 502 and one per answer cut off, each with
// the reason and the POS server's address; repeats summarised (see repeated_lines.hpp).
#include "ui/exchange.hpp"
#include "ui/proxy/repeated_lines.hpp"
#include "ui/proxy/upstream_failure.hpp"

#include <optional>

enum class failureOutcome { badGateway, cut };

class proxyLog {
  public:
    explicit proxyLog(std::chrono::milliseconds repeatWindow) : lines_(repeatWindow) {}
    // Only the UI server's thread calls it.
    void failed(const exchange& ex, const upstreamFailure& failure, failureOutcome outcome);

  private:
    void writeDue();
    void armTimer(const asio::any_io_executor& executor);

    repeatedLines lines_;
    std::optional<asio::steady_timer> timer_;
    bool armed_ = false;
};
