#pragma once
#include "err_string.hpp"
#include "ui/activity.hpp"

#include <string>

// Starts the loopback UI server for the POS server at `baseUrl` on 127.0.0.1 with a port the
// system chooses, serving on a thread of its own, and gives its URL, "http://127.0.0.1:P", or
// why it could not start. When it returns successfully the server is already accepting
// connections. It is never stopped; it ends with the process.
result<std::string> startUI(const std::string& baseUrl);

// startUI with the activity record to keep (tests pass their own).
result<std::string> startUIWith(const std::string& baseUrl, uiActivity& activity);
