// The TLS client side that the proxy and the GET client share: the server is told the name it is
// reached by, and only a certificate for that name is accepted.
#include "net/no_throw.hpp"
#include "net/tls_handshake.hpp"
#include "support/throwaway_certificate.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Records the name the client sent (SNI), if any.
int recordServerName(SSL* connection, int*, void* seen) {
    if (const char* name = SSL_get_servername(connection, TLSEXT_NAMETYPE_host_name))
        *static_cast<std::string*>(seen) = name;
    return SSL_TLSEXT_ERR_OK;
}

// One connection to a local TLS server that shows `identity`, made a TLS client of `host`.
// Gives the client's outcome and the name the server was told.
std::pair<result<>, std::string> handshakeAs(const std::string& host,
                                             const throwawayCertificate& identity) {
    asio::io_context io;
    ssl::context serverTls(ssl::context::tls_server);
    identity.serveWith(serverTls.native_handle());
    std::string seen;
    SSL_CTX_set_tlsext_servername_callback(serverTls.native_handle(), recordServerName);
    SSL_CTX_set_tlsext_servername_arg(serverTls.native_handle(), &seen);
    ssl::context clientTls(ssl::context::tls_client);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(clientTls.native_handle()), identity.x509());
    clientTls.set_verify_mode(ssl::verify_peer);

    tcp::acceptor acceptor(io, {asio::ip::address_v4::loopback(), 0});
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            auto [ec, socket] = co_await acceptor.async_accept(noThrow);
            ssl::stream<tcp::socket> server(std::move(socket), serverTls);
            co_await server.async_handshake(ssl::stream_base::server, noThrow);
        },
        asio::detached);
    std::optional<result<>> outcome;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
            tcp::socket socket(io);
            // A failed connection fails the handshake, which tells.
            co_await socket.async_connect(acceptor.local_endpoint(), noThrow);
            serverStream client(std::move(socket), clientTls);
            outcome = co_await tlsHandshake(client, host);
        },
        asio::detached);
    io.run();
    EXPECT_TRUE(outcome.has_value());
    return {outcome.value_or(errString{"no outcome"}), seen};
}

TEST(TlsHandshake, NamesTheServerAndAcceptsOnlyItsCertificate) {
    const throwawayCertificate identity("DNS:localhost");
    const std::string tooLong(256, 'a');
    struct {
        const char* name;
        std::string host;
        bool ok;
        std::string errorStart;
        std::string serverNameSeen;
    } cases[] = {
        {"the name on the certificate", "localhost", true, "", "localhost"},
        {"another name", "pos.example", false, "tls pos.example: ", "pos.example"},
        // Without the name the server could show any certificate: no handshake at all.
        {"a name too long to send", tooLong, false,
         "tls " + tooLong + ": the server name cannot be sent", ""},
    };
    for (const auto& c : cases) {
        auto [outcome, seen] = handshakeAs(c.host, identity);
        EXPECT_EQ(outcome.has_value(), c.ok) << c.name << ": " << outcome.error().text;
        if (!c.ok) {
            EXPECT_EQ(outcome.error().text.rfind(c.errorStart, 0), 0u)
                << c.name << ": " << outcome.error().text;
        }
        EXPECT_EQ(seen, c.serverNameSeen) << c.name;
    }
}

} // namespace
