#pragma once
#include "ui/activity.hpp"

#include <string>

// The result of starting the loopback UI server.
struct uiStart {
    std::string url;   // "http://127.0.0.1:P" when running
    std::string error; // why it could not start; empty on success
    bool ok() const { return error.empty(); }
};

// Starts the loopback UI server for the POS server at `baseUrl` on 127.0.0.1 with a port the
// system chooses, serving on a thread of its own. When it returns successfully the server is
// already accepting connections. It is never stopped; it ends with the process.
uiStart startUI(const std::string& baseUrl);

// startUI with the activity record to keep (tests pass their own).
uiStart startUIWith(const std::string& baseUrl, uiActivity& activity);
