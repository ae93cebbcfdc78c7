#include "ui/proxy.hpp"

asio::awaitable<void> proxyErrorHandler(exchange& ex) {
    http::response<http::string_body> response{http::status::bad_gateway, 11};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.body() = R"({"message":"Kassa serveri (tormod) javob bermadi"})";
    co_await writeAnswer(ex, response);
}

std::function<asio::awaitable<void>(exchange&)> makeProxy(const upstreamTarget&) {
    return [](exchange& ex) -> asio::awaitable<void> { co_await proxyErrorHandler(ex); };
}
