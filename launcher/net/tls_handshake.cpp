#include "net/tls_handshake.hpp"

#include "net/no_throw.hpp"

#include <boost/asio/ssl.hpp>

namespace ssl = boost::asio::ssl;

boost::asio::awaitable<result<>>
tlsHandshake(boost::beast::ssl_stream<boost::beast::tcp_stream>& stream, const std::string& host) {
    // OpenSSL refuses a name it cannot send (empty, or longer than 255 bytes); going on without
    // it would reach whichever certificate the server shows by default.
    if (!SSL_set_tlsext_host_name(stream.native_handle(), host.c_str()))
        co_return errString{"tls ", host, ": the server name cannot be sent"};
    stream.set_verify_callback(ssl::host_name_verification(host));
    auto [ec] = co_await stream.async_handshake(ssl::stream_base::client, noThrow);
    if (ec)
        co_return errString{"tls ", host, ": ", ec.message()};
    co_return result<>{};
}
