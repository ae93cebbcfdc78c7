#include "ui/proxy/upstream_connect.hpp"

namespace {

upstreamFailure failureOf(const connectFailure& failure) {
    if (failure.step == connectStep::tlsHandshake)
        return {failure.timedOut ? failReason::timedOut : failReason::tlsRefused,
                failStep::tlsHandshake, failure.address};
    // A lookup that fails is a failure to connect, as far as the page is concerned.
    return {reasonOf(failure.error), failStep::connecting, failure.address};
}

} // namespace

asio::awaitable<connectResult> connectUpstream(const upstreamTarget& target, ssl::context* tls,
                                               const proxyLimits& limits) {
    const bool secure = target.scheme == "https";
    if (secure && !tls) // never a plain connection where TLS was asked for
        co_return upstreamFailure{failReason::tlsRefused, failStep::tlsHandshake, target.host};
    const connectLimits connecting{limits.connect, limits.tlsHandshake, limits.keepAlive};
    auto connected =
        co_await connectServer(target.host, target.port, secure ? tls : nullptr, connecting);
    if (!connected)
        co_return failureOf(connected.error());
    co_return std::make_unique<upstreamConnection>(std::move(*connected));
}
