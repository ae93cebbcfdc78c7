#pragma once
// The time limits on the way to the POS server: those a standard HTTP client transport sets by
// default. Waiting for an answer has none: a slow POS server is waited for, and an event stream
// stays open as long as both ends want it.
#include <chrono>

struct proxyLimits {
    // Each address the POS server's name gives is tried this long. A host that drops packets
    // instead of refusing would otherwise hold the call for the system's own limit (minutes).
    std::chrono::milliseconds connect{std::chrono::seconds(30)};
    std::chrono::milliseconds tlsHandshake{std::chrono::seconds(10)};
    // A connection left in the pool this long is closed.
    std::chrono::milliseconds idleInPool{std::chrono::seconds(90)};
    // Keep-alive probes on every connection: a POS server that vanished under an open event
    // stream is noticed by the system even though no byte is due.
    std::chrono::seconds keepAlive{30};
    // The same failure written again within this time is counted, and the count written once
    // when it is over.
    std::chrono::milliseconds repeatWindow{std::chrono::seconds(10)};
};

// The limits for proxies built from now on. The station keeps the defaults; tests shorten
// them so that each limit can be seen at work.
void setProxyLimits(const proxyLimits& limits);
proxyLimits currentProxyLimits();
