#include "ui/proxy/upstream_connect.hpp"

#include "net/socket_deadline.hpp"
#include "net/tls_handshake.hpp"

#ifdef _WIN32
#include <mstcpip.h>
#endif

namespace {

// An integer socket option by level and name, as the system's headers number them.
template <int Level, int Name> class intOption {
  public:
    explicit intOption(int value) : value_(value) {}
    template <class Protocol> int level(const Protocol&) const { return Level; }
    template <class Protocol> int name(const Protocol&) const { return Name; }
    template <class Protocol> const int* data(const Protocol&) const { return &value_; }
    template <class Protocol> std::size_t size(const Protocol&) const { return sizeof value_; }

  private:
    int value_;
};

// Probes an idle connection after `every` of silence, and again every `every`: a POS server
// that vanished (switched off, cable pulled) under an open event stream then ends the stream
// with an error instead of leaving it open for ever. A system that cannot tune the times keeps
// its own.
void keepProbing(tcp::socket& socket, std::chrono::seconds every) {
    boost::system::error_code ignored;
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    const int seconds = static_cast<int>(every.count());
#ifdef _WIN32
    // Windows names the times for all its versions through one control code, in milliseconds.
    const auto ms = static_cast<u_long>(seconds) * 1000;
    tcp_keepalive times{1, ms, ms};
    DWORD returned = 0;
    WSAIoctl(socket.native_handle(), SIO_KEEPALIVE_VALS, &times, sizeof times, nullptr, 0,
             &returned, nullptr, nullptr);
#elif defined(TCP_KEEPIDLE) && defined(TCP_KEEPINTVL)
    socket.set_option(intOption<IPPROTO_TCP, TCP_KEEPIDLE>(seconds), ignored);
    socket.set_option(intOption<IPPROTO_TCP, TCP_KEEPINTVL>(seconds), ignored);
#else
    (void)seconds;
#endif
}

std::string addressOf(const tcp::endpoint& endpoint) {
    std::string host = endpoint.address().to_string();
    if (endpoint.address().is_v6())
        host = "[" + host + "]";
    return host + ":" + std::to_string(endpoint.port());
}

// Connects `socket` to the first address that takes it, each within the limit; gives that
// address.
asio::awaitable<result<std::string, upstreamFailure>>
connectAny(tcp::socket& socket, const tcp::resolver::results_type& endpoints,
           const proxyLimits& limits) {
    upstreamFailure last{failReason::unresolved, failStep::connecting};
    for (const auto& entry : endpoints) {
        boost::system::error_code ignored;
        socket.close(ignored); // a fresh socket for each address
        last.address = addressOf(entry.endpoint());
        socketDeadline deadline(socket, limits.connect);
        auto [ec] = co_await socket.async_connect(entry.endpoint(), noThrow);
        if (!ec && !deadline.expired()) {
            socket.set_option(tcp::no_delay(true), ignored);
            keepProbing(socket, limits.keepAlive);
            co_return last.address;
        }
        last.reason = deadline.expired() ? failReason::timedOut : reasonOf(ec);
    }
    co_return last;
}

} // namespace

asio::awaitable<connectResult> connectUpstream(const upstreamTarget& target, ssl::context* tls,
                                               const proxyLimits& limits) {
    const std::string named = target.host.find(':') == std::string::npos
                                  ? target.host + ":" + target.port
                                  : "[" + target.host + "]:" + target.port;
    auto executor = co_await asio::this_coro::executor;
    tcp::resolver resolver(executor);
    auto [resolveError, endpoints] =
        co_await resolver.async_resolve(target.host, target.port, noThrow);
    if (resolveError)
        co_return upstreamFailure{reasonOf(resolveError), failStep::connecting, named};
    if (target.scheme == "https") {
        if (!tls)
            co_return upstreamFailure{failReason::tlsRefused, failStep::tlsHandshake, named};
        auto connection =
            std::make_unique<upstreamConnection>(std::in_place_type<tlsStream>, executor, *tls);
        auto& stream = std::get<tlsStream>(connection->stream);
        auto& socket = beast::get_lowest_layer(stream).socket();
        auto connected = co_await connectAny(socket, endpoints, limits);
        if (!connected)
            co_return connected.error();
        socketDeadline deadline(socket, limits.tlsHandshake);
        if (!co_await tlsHandshake(stream, target.host))
            co_return upstreamFailure{deadline.expired() ? failReason::timedOut
                                                         : failReason::tlsRefused,
                                      failStep::tlsHandshake, *connected};
        connection->address = *connected;
        co_return connection;
    }
    auto connection =
        std::make_unique<upstreamConnection>(std::in_place_type<plainStream>, executor);
    auto connected =
        co_await connectAny(std::get<plainStream>(connection->stream), endpoints, limits);
    if (!connected)
        co_return connected.error();
    connection->address = *connected;
    co_return connection;
}
