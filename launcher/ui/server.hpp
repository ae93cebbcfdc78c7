#pragma once
#include "err_string.hpp"
#include "ui/activity.hpp"

#include <chrono>
#include <memory>
#include <string>

// The running loopback UI server. It owns its thread, its I/O context and every connection:
// when it goes (or stop() is called) it stops accepting, closes the open connections, lets
// their tasks end and joins its thread. The activity record it writes must outlive it.
class uiServer {
  public:
    struct running;
    explicit uiServer(std::unique_ptr<running> started);
    uiServer(uiServer&&) noexcept;
    uiServer& operator=(uiServer&&) noexcept;
    uiServer(const uiServer&) = delete;
    uiServer& operator=(const uiServer&) = delete;
    ~uiServer();

    // "http://127.0.0.1:P".
    const std::string& url() const;
    // The port P of url().
    int port() const;
    // Stops and joins the server; nothing of it runs afterwards. Calling it again does nothing.
    void stop() noexcept;
    // Stops at once: the listener and every connection close, and requests in flight are
    // dropped rather than given time to end.
    void abandon() noexcept;

  private:
    void stopWithin(std::chrono::milliseconds grace) noexcept;
    std::unique_ptr<running> running_;
};

// Starts the loopback UI server for the POS server at `baseUrl` on 127.0.0.1, serving on a thread
// of its own, or tells why it could not start. It listens on `preferredPort` when that is free,
// else (or for 0) on a port the system chooses; port() tells which. When it returns successfully
// the server is already accepting connections.
result<uiServer> startUI(const std::string& baseUrl, int preferredPort = 0);

// startUI with the activity record to keep (tests pass their own).
result<uiServer> startUIWith(const std::string& baseUrl, uiActivity& activity,
                             int preferredPort = 0);
