#pragma once
#include "err_string.hpp"
#include "ui/activity.hpp"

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

  private:
    std::unique_ptr<running> running_;
};

// Starts the loopback UI server for the POS server at `baseUrl` on 127.0.0.1 with a port the
// system chooses, serving on a thread of its own, or tells why it could not start. When it
// returns successfully the server is already accepting connections.
result<uiServer> startUI(const std::string& baseUrl);

// startUI with the activity record to keep (tests pass their own).
result<uiServer> startUIWith(const std::string& baseUrl, uiActivity& activity);
