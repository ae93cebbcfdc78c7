#pragma once
#include <string>
#include <string_view>

// The routes of the loopback UI server.
enum class route { proxy, alive, frontend };

// Where the multiplexer sends a request: to a route, or a permanent redirect to `location`.
struct muxDecision {
    route target = route::frontend;
    std::string location; // non-empty: answer 301 with this Location instead
};

// The route table "/api/" (subtree) and "/healthz" -> proxy, "/_alive" -> alive, "/" -> the
// front-end, with the usual multiplexer rules: the longest matching pattern wins, a path that
// is not clean ("." or ".." elements, doubled slashes) is redirected to its clean form, and
// "/api" is redirected to "/api/". Every method matches. `path` is the decoded path.
muxDecision routeRequest(std::string_view path, std::string_view rawQuery);

// Lexically cleans an absolute path ("." and ".." elements, doubled slashes), keeping a
// trailing slash.
std::string cleanPath(std::string_view path);
