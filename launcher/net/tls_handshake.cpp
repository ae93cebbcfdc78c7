#include "net/tls_handshake.hpp"

#include "net/no_throw.hpp"
#include "net/tls_layer.hpp"

#include <boost/asio/ssl.hpp>

namespace ssl = boost::asio::ssl;

boost::asio::awaitable<result<>> tlsHandshake(serverStream& stream, const std::string& host) {
    tlsLayer* tls = stream.tls();
    if (!tls) // never a plain connection where TLS was asked for
        co_return errString{"tls ", host, ": not a TLS connection"};
    // OpenSSL refuses a name it cannot send (empty, or longer than 255 bytes); going on without
    // it would reach whichever certificate the server shows by default.
    if (!SSL_set_tlsext_host_name(tls->stream.native_handle(), host.c_str()))
        co_return errString{"tls ", host, ": the server name cannot be sent"};
    tls->stream.set_verify_callback(ssl::host_name_verification(host));
    auto [ec] = co_await tls->stream.async_handshake(ssl::stream_base::client, noThrow);
    if (ec)
        co_return errString{"tls ", host, ": ", ec.message()};
    co_return result<>{};
}
