// The handlers behind the routes: the web app's files and the reverse proxy.
#include "ui/handlers.hpp"

#include "net/no_throw.hpp"
#include "ui/frontend.hpp"
#include "ui/http_date.hpp"
#include "ui/proxy.hpp"

namespace {

fileRequest toFileRequest(const exchange& ex) {
    const auto& request = ex.request();
    return {std::string(request.method_string()), ex.path, ex.rawQuery,
            [&request](std::string_view name) { return request[name]; }};
}

asio::awaitable<void> writeFileAnswer(exchange& ex, const fileAnswer& answer) {
    http::response<http::span_body<const char>> response{static_cast<http::status>(answer.status),
                                                         ex.request().version()};
    for (const auto& [name, value] : answer.headers)
        response.set(name, value);
    response.set(http::field::date, httpDate());
    response.keep_alive(ex.keepAlive);
    const std::string_view body = answer.body();
    response.body() = {body.data(), body.size()};
    // A 304 declares no length of its own: a length of 0 would read as an empty file.
    const bool bodiless = answer.status == 304;
    if (!bodiless && !answer.get("Content-Length"))
        response.content_length(body.size());
    http::response_serializer<http::span_body<const char>> serializer(response);
    auto [ec, n] = ex.request().method() == http::verb::head || bodiless
                       ? co_await http::async_write_header(ex.stream, serializer, noThrow)
                       : co_await http::async_write(ex.stream, serializer, noThrow);
    if (ec)
        ex.keepAlive = false;
}

} // namespace

handlers makeHandlers(const upstreamTarget& target) {
    std::shared_ptr<const fileTree> tree = chooseWebTree();
    auto frontend = [tree](exchange& ex) -> asio::awaitable<void> {
        fileAnswer answer = frontendAnswer(*tree, toFileRequest(ex));
        co_await writeFileAnswer(ex, answer);
    };
    auto proxy = makeProxy(target);
    return {std::move(proxy.handle), frontend, std::move(proxy.closeIdle)};
}
