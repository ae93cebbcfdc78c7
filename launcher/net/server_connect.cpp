#include "net/server_connect.hpp"

#include "net/no_throw.hpp"
#include "net/socket_deadline.hpp"
#include "net/tls_handshake.hpp"
#include "platform/tls_trust.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <optional>
#include <tuple>

#ifdef _WIN32
#include <mstcpip.h>
#endif

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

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

// Probes an idle connection after `every` of silence, and again every `every`. A system that
// cannot tune the times keeps its own.
void keepProbing(tcp::socket& socket, std::chrono::seconds every) {
    boost::system::error_code ignored;
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    const int seconds = static_cast<int>(every.count());
#ifdef _WIN32
    // Windows names the times for all its versions through one control code, in milliseconds.
    const auto ms = static_cast<u_long>(seconds) * 1000;
    // On, then the silence before the first probe and the gap between probes: 30 s becomes 30000
    // for both.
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

// A colon in the host is taken to mean an IPv6 address, whose brackets keep its colons apart from
// the port's: "::1" and "80" give "[::1]:80", "pos.lan" gives "pos.lan:80".
std::string hostAndPort(const std::string& host, const std::string& port) {
    return host.find(':') == std::string::npos ? host + ":" + port : "[" + host + "]:" + port;
}

connectFailure failed(connectStep step, boost::system::error_code ec, bool timedOut,
                      std::string address, std::string_view what) {
    // A limit ends a dial by closing the socket, which leaves an abort in `ec`, and a lookup with
    // no error at all; the timeout replaces either before the text is made.
    if (timedOut)
        ec = asio::error::timed_out;
    std::string text(what);
    text += ": ";
    text += ec.message();
    return {step, ec, timedOut, std::move(address), std::move(text)};
}

using resolved = std::tuple<boost::system::error_code, tcp::resolver::results_type>;

// Resolves within `limit`. The system's lookup cannot be called off once it runs; past the
// limit it is left to finish on its own, and its result is dropped.
asio::awaitable<std::optional<resolved>>
resolveWithin(const std::string& host, const std::string& port, std::chrono::milliseconds limit) {
    auto executor = co_await asio::this_coro::executor;
    // Shared with the lookup's handler, which may run after this coroutine has returned at the
    // limit and still needs somewhere to write.
    struct lookup {
        explicit lookup(const asio::any_io_executor& executor)
            : resolver(executor), wake(executor) {}
        tcp::resolver resolver;
        asio::steady_timer wake;
        std::optional<resolved> outcome;
    };
    auto pending = std::make_shared<lookup>(executor);
    pending->wake.expires_after(limit);
    pending->resolver.async_resolve(
        host, port,
        [pending](const boost::system::error_code& ec, tcp::resolver::results_type endpoints) {
            // Stored before the cancel, so that the coroutine it wakes finds the outcome.
            pending->outcome.emplace(ec, std::move(endpoints));
            pending->wake.cancel();
        });
    // The timer doubles as the wake-up signal; whether it ran out or was cancelled is read from
    // `outcome`, not from the wait's error.
    co_await pending->wake.async_wait(noThrow);
    if (!pending->outcome)
        pending->resolver.cancel();
    co_return pending->outcome;
}

// Connects `socket` to the first address that takes it, each within the limit; gives that
// address.
asio::awaitable<result<std::string, connectFailure>>
connectAny(tcp::socket& socket, const tcp::resolver::results_type& endpoints,
           const connectLimits& limits) {
    connectFailure last;
    for (const auto& entry : endpoints) {
        boost::system::error_code ignored;
        // async_connect opens a closed socket for the endpoint's own protocol, so an IPv4 address
        // can follow an IPv6 one.
        socket.close(ignored); // a fresh socket for each address
        const tcp::endpoint endpoint = entry.endpoint();
        std::string address =
            hostAndPort(endpoint.address().to_string(), std::to_string(endpoint.port()));
        socketDeadline deadline(socket, limits.connect);
        auto [ec] = co_await socket.async_connect(endpoint, noThrow);
        // The limit can pass after the connect succeeded but before this coroutine resumes; `ec`
        // is then clear although the socket has been closed.
        if (!ec && !deadline.expired()) {
            socket.set_option(tcp::no_delay(true), ignored);
            keepProbing(socket, limits.keepAlive);
            co_return address;
        }
        // Only the last address's failure is reported. Each address has the full limit: three
        // silent ones at 30 s take 90 s.
        last = failed(connectStep::connecting, ec, deadline.expired(), std::move(address), "dial");
    }
    co_return last;
}

} // namespace

asio::awaitable<result<connectedServer, connectFailure>>
connectServer(const std::string& host, const std::string& port, ssl::context* tls,
              const connectLimits& limits) {
    const std::string named = hostAndPort(host, port);
    const std::string lookupStep = "lookup " + host;
    auto lookedUp = co_await resolveWithin(host, port, limits.connect);
    if (!lookedUp)
        co_return failed(connectStep::resolving, {}, true, named, lookupStep);
    auto& [resolveError, endpoints] = *lookedUp;
    if (!resolveError && endpoints.empty())
        resolveError = asio::error::host_not_found;
    if (resolveError)
        co_return failed(connectStep::resolving, resolveError, false, named, lookupStep);

    // Nothing here sets a time limit on the connection once it is made: the socket is bare.
    tcp::socket socket(co_await asio::this_coro::executor);
    auto connected = co_await connectAny(socket, endpoints, limits);
    if (!connected)
        co_return connected.error();
    if (!tls)
        co_return connectedServer{serverStream(std::move(socket)), std::move(*connected)};
    connectedServer server{serverStream(std::move(socket), *tls), std::move(*connected)};
    socketDeadline deadline(server.stream.socket(), limits.tlsHandshake);
    if (auto secured = co_await tlsHandshake(server.stream, host); !secured) {
        connectFailure failure{connectStep::tlsHandshake,
                               {},
                               deadline.expired(),
                               server.address,
                               secured.error().text};
        if (failure.timedOut)
            failure.error = asio::error::timed_out;
        co_return failure;
    }
    co_return server;
}

std::unique_ptr<ssl::context> tlsClientContext() {
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    trustSystemCertificates(context->native_handle());
    // Makes a failed check end the handshake. The host name check that tlsHandshake adds to each
    // stream depends on this mode too: without it a client carries on whatever the check says.
    context->set_verify_mode(ssl::verify_peer);
    return context;
}
