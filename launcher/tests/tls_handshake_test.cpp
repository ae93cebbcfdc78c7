// The TLS client side that the proxy and the GET client share: the server is told the name it is
// reached by, and only a certificate for that name is accepted.
#include "net/no_throw.hpp"
#include "net/tls_handshake.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <gtest/gtest.h>
#include <openssl/x509v3.h>
#include <optional>

namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// A self-signed certificate for "localhost" alone.
struct certificate {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x509 = X509_new();

    certificate() {
        X509_set_version(x509, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
        X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x509), 86400);
        X509_set_pubkey(x509, key);
        X509_NAME* name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Tormo test"), -1, -1, 0);
        X509_set_issuer_name(x509, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
        X509_EXTENSION* names =
            X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "DNS:localhost");
        X509_add_ext(x509, names, -1);
        X509_EXTENSION_free(names);
        X509_sign(x509, key, EVP_sha256());
    }
    ~certificate() {
        X509_free(x509);
        EVP_PKEY_free(key);
    }
    certificate(const certificate&) = delete;
    certificate& operator=(const certificate&) = delete;
};

// Records the name the client sent (SNI), if any.
int recordServerName(SSL* connection, int*, void* seen) {
    if (const char* name = SSL_get_servername(connection, TLSEXT_NAMETYPE_host_name))
        *static_cast<std::string*>(seen) = name;
    return SSL_TLSEXT_ERR_OK;
}

// One connection to a local TLS server that shows `identity`, made a TLS client of `host`.
// Gives the client's outcome and the name the server was told.
std::pair<result<>, std::string> handshakeAs(const std::string& host, const certificate& identity) {
    asio::io_context io;
    ssl::context serverTls(ssl::context::tls_server);
    SSL_CTX_use_certificate(serverTls.native_handle(), identity.x509);
    SSL_CTX_use_PrivateKey(serverTls.native_handle(), identity.key);
    std::string seen;
    SSL_CTX_set_tlsext_servername_callback(serverTls.native_handle(), recordServerName);
    SSL_CTX_set_tlsext_servername_arg(serverTls.native_handle(), &seen);
    ssl::context clientTls(ssl::context::tls_client);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(clientTls.native_handle()), identity.x509);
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
    const certificate identity;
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
