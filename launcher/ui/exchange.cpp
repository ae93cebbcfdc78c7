/*
 * Sends one complete answer and reports a failed write only by clearing keepAlive, which tells the
 * caller to end the connection.
 */
#include "ui/exchange.hpp"

#include "net/http_date.hpp"
#include "net/no_throw.hpp"

asio::awaitable<void> writeAnswer(exchange& ex, http::response<http::string_body>& response) {
    response.version(ex.request().version());
    response.set(http::field::date, httpDate());
    response.keep_alive(ex.keepAlive);
    // 1xx, 204 and 304 answers have no body, and a 204 must not even declare a length of 0.
    const unsigned status = response.result_int();
    const bool bodiless = status < 200 || status == 204 || status == 304;
    if (!bodiless)
        response.prepare_payload();
    // For HEAD the length set by prepare_payload stays in the header, as a GET would declare it,
    // but only the header is written. The split serializer stops before the body.
    if (bodiless || ex.request().method() == http::verb::head) {
        http::response_serializer<http::string_body> serializer(response);
        serializer.split(true);
        auto [ec, n] = co_await http::async_write_header(ex.stream, serializer, noThrow);
        if (ec)
            ex.keepAlive = false;
        co_return;
    }
    auto [ec, n] = co_await http::async_write(ex.stream, response, noThrow);
    if (ec)
        ex.keepAlive = false;
}
