#pragma once
#include "err_string.hpp"
#include "ui/activity.hpp"
#include "ui/server.hpp"

#include <filesystem>
#include <string>

// Starts the UI server on the port this station had last time (kept in `portFile`), so that the
// page comes back on the same origin with its local storage. When that port is taken the server
// takes another one and says so in one log line. The new port is remembered, unless the old one
// is held by another copy of the station that is still running: that copy keeps it, and so does
// the file. An empty `portFile` remembers nothing.
result<uiServer> startStationUI(const std::string& baseUrl, const std::filesystem::path& portFile,
                                uiActivity& activity);
