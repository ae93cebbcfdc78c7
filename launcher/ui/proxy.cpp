// The reverse proxy to the POS server: re-addresses each request under "/api/" and "/healthz",
// streams bodies both ways with a flush after every piece (the event stream must reach the page
// event by event), joins upgraded connections byte for byte, and reuses upstream connections.
// Each of those jobs lives in its own unit under ui/proxy/; this one runs a call from end to end.
#include "ui/proxy.hpp"

#include "platform/tls_trust.hpp"
#include "ui/proxy/connection_pool.hpp"
#include "ui/proxy/upstream_connect.hpp"
#include "ui/proxy/upstream_exchange.hpp"
#include "ui/proxy_rules.hpp"

#include <memory>

namespace {

struct proxyState {
    upstreamTarget target;
    // Only for a POS server reached over HTTPS: setting up a TLS context alone brings some
    // 2.5 MB of the TLS libraries into memory.
    std::unique_ptr<ssl::context> tls;
    connectionPool pool;
};

asio::awaitable<void> refuseTooLarge(exchange& ex) {
    http::response<http::string_body> refused{http::status::request_header_fields_too_large, 11};
    refused.set(http::field::content_type, "text/plain; charset=utf-8");
    refused.body() = "Request Header Fields Too Large";
    co_await writeAnswer(ex, refused);
}

asio::awaitable<void> proxyRequest(exchange& ex, proxyState& state) {
    if (ex.request().method() == http::verb::connect) {
        co_await proxyErrorHandler(ex);
        co_return;
    }
    const upstreamTarget& target = state.target;
    if ((target.scheme != "http" && target.scheme != "https") || target.host.empty()) {
        co_await proxyErrorHandler(ex);
        co_return;
    }
    bool tooLarge = false;
    auto out = rewrite(ex, target, tooLarge);
    if (tooLarge) {
        co_await refuseTooLarge(ex);
        co_return;
    }
    if (!out) {
        co_await proxyErrorHandler(ex);
        co_return;
    }
    const bool canReplay = replayable(
        ex.request().method_string(), out->hasBody,
        ex.request().count("Idempotency-Key") + ex.request().count("X-Idempotency-Key") > 0);

    for (int tries = 0; tries < 2; ++tries) {
        auto connection = state.pool.take();
        if (!connection)
            connection = co_await connectUpstream(target, state.tls.get());
        if (!connection)
            break;
        // A reused connection may have been closed by the POS server in the meantime; such a
        // failure before any answer byte is worth one more try on a fresh connection.
        const bool mayRetry = connection->reused && canReplay;
        bool reusable = false;
        attempt result = co_await std::visit(
            [&](auto& upstream) {
                return exchangeOn(ex, *connection, upstream, *out, mayRetry, reusable);
            },
            connection->stream);
        switch (result) {
        case attempt::retry:
            continue;
        case attempt::done:
            if (reusable)
                state.pool.give(std::move(connection));
            co_return;
        case attempt::abandoned:
            ex.keepAlive = false; // nobody is left to answer
            co_return;
        case attempt::failed:
            break;
        }
        break;
    }
    co_await proxyErrorHandler(ex);
}

} // namespace

asio::awaitable<void> proxyErrorHandler(exchange& ex) {
    http::response<http::string_body> response{http::status::bad_gateway, 11};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.body() = R"({"message":"Kassa serveri (tormod) javob bermadi"})";
    co_await writeAnswer(ex, response);
}

std::function<asio::awaitable<void>(exchange&)> makeProxy(const upstreamTarget& target) {
    auto state = std::make_shared<proxyState>();
    state->target = target;
    // Reading the system's certificate authorities takes tens of milliseconds of start-up:
    // only a POS server reached over HTTPS needs them.
    if (target.scheme == "https") {
        state->tls = std::make_unique<ssl::context>(ssl::context::tls_client);
        trustSystemCertificates(state->tls->native_handle());
        state->tls->set_verify_mode(ssl::verify_peer);
    }
    return [state](exchange& ex) -> asio::awaitable<void> { co_await proxyRequest(ex, *state); };
}
