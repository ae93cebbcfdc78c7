#pragma once
// The page's request re-addressed for the POS server: path and query joined to the target's,
// hop-by-hop headers dropped, X-Forwarded-For extended, framing chosen for the body.
#include "net/target.hpp"
#include "ui/exchange.hpp"

#include <optional>
#include <string>

// The request as it goes to the POS server, without its body.
struct outgoing {
    http::request<http::buffer_body> message;
    bool hasBody = false;
    bool upgrade = false;
    std::string upgradeProtocol;
};

// The request for the POS server, or nothing when it cannot be passed on: an upgrade to a
// protocol name we cannot pass, or (`tooLarge`) headers that do not fit a message.
std::optional<outgoing> rewrite(const exchange& ex, const upstreamTarget& target, bool& tooLarge);
