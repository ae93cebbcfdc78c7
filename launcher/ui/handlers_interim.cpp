// Interim handlers while the front-end file server and the reverse proxy are being built:
// "/" answers a plain built-in page and "/api/" and "/healthz" answer the proxy's 502 error.
#include "ui/handlers.hpp"

namespace {

asio::awaitable<void> unreachable(exchange& ex) {
    http::response<http::string_body> response{http::status::bad_gateway, 11};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.body() = R"({"message":"Kassa serveri (tormod) javob bermadi"})";
    co_await writeAnswer(ex, response);
}

asio::awaitable<void> page(exchange& ex) {
    http::response<http::string_body> response{http::status::ok, 11};
    response.set(http::field::content_type, "text/html; charset=utf-8");
    response.set(http::field::cache_control, "no-cache");
    response.set("X-Frame-Options", "DENY");
    response.set("X-Content-Type-Options", "nosniff");
    response.body() = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tormo</title>"
                      "</head><body><div id=\"app\"></div></body></html>";
    co_await writeAnswer(ex, response);
}

} // namespace

handlers makeHandlers(const upstreamTarget& /*target*/) {
    return {unreachable, page};
}
