#pragma once
#include "discovery.hpp"

#include <string>

// What the start-up line tells, so that a station that shows "offline" can be explained from
// its log: which build runs, which POS server it talks to and why that one, and where and how
// the page is shown.
struct startupFacts {
    std::string version;
    std::string build; // empty for a build without an id
    serverLocation server;
    std::string uiUrl;
    bool window = false; // the kiosk window, else the default browser
};

// The line's text after the launcher's prefix, for example
// "Tormo 0.1.1 ishga tushdi; server http://127.0.0.1:8250 (-url); UI http://127.0.0.1:8081 (oyna)".
std::string startupLine(const startupFacts& facts);

// The facts of this executable: its version and build id, and the rest as given.
startupFacts thisStartup(serverLocation server, std::string uiUrl, bool window);
