#include "ui/proxy/upstream_connect.hpp"

#include "net/tls_handshake.hpp"

asio::awaitable<std::unique_ptr<upstreamConnection>> connectUpstream(const upstreamTarget& target,
                                                                     ssl::context* tls) {
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [resolveError, endpoints] =
        co_await resolver.async_resolve(target.host, target.port, noThrow);
    if (resolveError)
        co_return nullptr;
    if (target.scheme == "https") {
        if (!tls)
            co_return nullptr;
        auto connection =
            std::make_unique<upstreamConnection>(std::in_place_type<tlsStream>, executor, *tls);
        auto& stream = std::get<tlsStream>(connection->stream);
        auto [ec, endpoint] =
            co_await beast::get_lowest_layer(stream).async_connect(endpoints, noThrow);
        if (ec)
            co_return nullptr;
        beast::get_lowest_layer(stream).socket().set_option(tcp::no_delay(true), ec);
        if (!co_await tlsHandshake(stream, target.host))
            co_return nullptr;
        co_return connection;
    }
    auto connection =
        std::make_unique<upstreamConnection>(std::in_place_type<plainStream>, executor);
    auto& stream = std::get<plainStream>(connection->stream);
    auto [ec, endpoint] = co_await asio::async_connect(stream, endpoints, noThrow);
    if (ec)
        co_return nullptr;
    stream.set_option(tcp::no_delay(true), ec);
    co_return connection;
}
