// The reverse proxy to the POS server: re-addresses each request under "/api/" and "/healthz",
// streams bodies both ways with a flush after every piece (the event stream must reach the page
// event by event), joins upgraded connections byte for byte, and reuses upstream connections.
// Each of those jobs lives in its own unit under ui/proxy/; this one runs a call from end to end.
#include "ui/proxy/proxy.hpp"

#include "ui/proxy/connection_pool.hpp"
#include "ui/proxy/proxy_log.hpp"
#include "ui/proxy/proxy_rules.hpp"
#include "ui/proxy/upstream_connect.hpp"
#include "ui/proxy/upstream_exchange.hpp"

#include <memory>

namespace {

struct proxyState {
    explicit proxyState(const upstreamTarget& target, const proxyLimits& limits)
        : target(target), limits(limits), pool(limits.idleInPool), log(limits.repeatWindow) {}
    upstreamTarget target;
    proxyLimits limits;
    // Only for a POS server reached over HTTPS: setting up a TLS context alone brings some
    // 2.5 MB of the TLS libraries into memory.
    std::unique_ptr<ssl::context> tls;
    connectionPool pool;
    proxyLog log;
};

asio::awaitable<void> refuseTooLarge(exchange& ex) {
    http::response<http::string_body> refused{http::status::request_header_fields_too_large, 11};
    refused.set(http::field::content_type, "text/plain; charset=utf-8");
    refused.body() = "Request Header Fields Too Large";
    co_await writeAnswer(ex, refused);
}

// The one place where a failed try becomes what the page gets: one more try, a 502, or its
// connection cut; a 502 and a cut each leave a log line.
asio::awaitable<void> answerFailure(exchange& ex, proxyState& state, const upstreamFailure& failure,
                                    verdict outcome) {
    switch (outcome) {
    case verdict::badGateway:
        if (!failure.pageSide) // the POS server's failures are logged, not the page's own
            state.log.failed(ex, failure, failureOutcome::badGateway);
        co_await proxyErrorHandler(ex);
        break;
    case verdict::cut:
        state.log.failed(ex, failure, failureOutcome::cut);
        break;
    case verdict::pageGone:
    case verdict::retry:
        ex.keepAlive = false; // nobody is left to answer
        break;
    }
}

std::string targetAddress(const upstreamTarget& target) {
    return target.host.find(':') == std::string::npos ? target.host + ":" + target.port
                                                      : "[" + target.host + "]:" + target.port;
}

asio::awaitable<void> proxyRequest(exchange& ex, proxyState& state) {
    const upstreamTarget& target = state.target;
    const upstreamFailure notPassedOn{failReason::notPassedOn, failStep::connecting,
                                      targetAddress(target)};
    if (ex.request().method() == http::verb::connect ||
        (target.scheme != "http" && target.scheme != "https") || target.host.empty()) {
        co_await answerFailure(ex, state, notPassedOn, verdict::badGateway);
        co_return;
    }
    bool tooLarge = false;
    auto out = rewrite(ex, target, tooLarge);
    if (tooLarge) {
        co_await refuseTooLarge(ex);
        co_return;
    }
    if (!out) {
        co_await answerFailure(ex, state, notPassedOn, verdict::badGateway);
        co_return;
    }
    const retryPolicy retries(ex.request(), out->hasBody);

    for (bool retried = false;; retried = true) {
        auto connection = retried ? nullptr : state.pool.take();
        if (!connection) {
            auto connected = co_await connectUpstream(target, state.tls.get(), state.limits);
            if (!connected) {
                co_await answerFailure(ex, state, connected.error(),
                                       retries.decide(connected.error(), false));
                co_return;
            }
            connection = std::move(*connected);
        }
        attemptEnd end = co_await exchangeOn(ex, *connection, connection->stream, *out, retries);
        if (!end.failure) {
            if (end.reusable)
                state.pool.give(std::move(connection));
            co_return;
        }
        const verdict outcome = retries.decide(*end.failure, connection->reused);
        if (outcome == verdict::retry)
            continue;
        co_await answerFailure(ex, state, *end.failure, outcome);
        co_return;
    }
}

} // namespace

asio::awaitable<void> proxyErrorHandler(exchange& ex) {
    http::response<http::string_body> response{http::status::bad_gateway, 11};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.body() = R"({"message":"Kassa serveri (tormod) javob bermadi"})";
    co_await writeAnswer(ex, response);
}

proxyHandler makeProxy(const upstreamTarget& target) {
    auto state = std::make_shared<proxyState>(target, currentProxyLimits());
    if (target.scheme == "https")
        state->tls = tlsClientContext();
    return {[state](exchange& ex) -> asio::awaitable<void> { co_await proxyRequest(ex, *state); },
            [state] { state->pool.clear(); }};
}
