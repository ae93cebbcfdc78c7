#include "ui/proxy/proxy_log.hpp"

#include "log.hpp"

namespace {

void writeAll(const std::vector<std::string>& lines) {
    for (const auto& line : lines)
        logLine(line);
}

} // namespace

void proxyLog::failed(const exchange& ex, const upstreamFailure& failure, failureOutcome outcome) {
    // A cut answer is logged in the words the station has always used for it, without the
    // launcher's prefix; a 502 is a line of the launcher's own.
    const bool cut = outcome == failureOutcome::cut;
    std::string key(cut ? std::string_view{} : launcherPrefix);
    key += cut ? "reverse proxy: read error during body copy: " : "reverse proxy: 502: ";
    key += describe(failure);
    // The path without the query: the event stream's query carries the session's token.
    std::string line = key + " (";
    line += ex.request().method_string();
    line += ' ';
    line += ex.rawPath;
    line += ')';
    writeAll(lines_.note(key, line, repeatedLines::clock::now()));
    armTimer(ex.stream.get_executor());
}

void proxyLog::writeDue() {
    writeAll(lines_.due(repeatedLines::clock::now()));
}

void proxyLog::armTimer(const asio::any_io_executor& executor) {
    auto next = lines_.nextDue();
    if (armed_ || !next)
        return;
    if (!timer_)
        timer_.emplace(executor);
    armed_ = true;
    timer_->expires_at(*next);
    // The log lives as long as the proxy, which owns the timer: when the proxy goes, the wait
    // is cancelled with it.
    timer_->async_wait([this, executor](const boost::system::error_code& ec) {
        if (ec)
            return; // cancelled: the proxy, and this log with it, may be gone
        armed_ = false;
        writeDue();
        armTimer(executor);
    });
}
