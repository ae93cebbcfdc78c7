// HTTPS to the POS server trusts the roots of the Windows certificate store and nothing else,
// and the OpenSSL inside the executable has no folders a user could plant files in. (Wine keeps
// its root store to the build machine's own roots, so a server under a root added to the store
// is seen only on a real Windows PC.)
// wincrypt.h and OpenSSL share names; OpenSSL's headers undo wincrypt's when they come second.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include "http_get.hpp"
#include "platform/tls_trust.hpp"
#include "windows/test_support.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <gtest/gtest.h>
#include <openssl/crypto.h>
#include <openssl/x509v3.h>
#include <shlobj.h>

namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A self-signed certificate for 127.0.0.1 alone.
struct certificate {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x509 = X509_new();

    certificate() {
        X509_set_version(x509, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x509), static_cast<long>(std::random_device{}()));
        X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
        X509_gmtime_adj(X509_getm_notAfter(x509), 86400);
        X509_set_pubkey(x509, key);
        X509_NAME* name = X509_get_subject_name(x509);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Tormo test POS server"),
                                   -1, -1, 0);
        X509_set_issuer_name(x509, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                  std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            X509_add_ext(x509, extension, -1);
            X509_EXTENSION_free(extension);
        }
        X509_sign(x509, key, EVP_sha256());
    }
    ~certificate() {
        X509_free(x509);
        EVP_PKEY_free(key);
    }
    std::string der() const {
        unsigned char* bytes = nullptr;
        int length = i2d_X509(x509, &bytes);
        std::string result(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
        OPENSSL_free(bytes);
        return result;
    }
};

// Answers every request that completes a handshake with 200 "ok".
class tlsServer {
  public:
    explicit tlsServer(const certificate& identity) {
        SSL_CTX_use_certificate(tls_.native_handle(), identity.x509);
        SSL_CTX_use_PrivateKey(tls_.native_handle(), identity.key);
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~tlsServer() { // NOLINT(bugprone-exception-escape): a failed join may end the test program
        io_.stop();
        thread_.join();
    }
    int port() const { return acceptor_.local_endpoint().port(); }

  private:
    void accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            auto stream = std::make_shared<ssl::stream<tcp::socket>>(std::move(socket), tls_);
            stream->async_handshake(ssl::stream_base::server, [stream](auto ec) {
                if (ec)
                    return;
                auto request = std::make_shared<asio::streambuf>();
                asio::async_read_until(
                    *stream, *request, "\r\n\r\n", [stream, request](auto ec, auto) {
                        if (ec)
                            return;
                        static const std::string answer =
                            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                        asio::async_write(*stream, asio::buffer(answer), [stream](auto, auto) {});
                    });
            });
            accept();
        });
    }

    asio::io_context io_;
    ssl::context tls_{ssl::context::tls_server};
    tcp::acceptor acceptor_{io_, {asio::ip::address_v4::loopback(), 0}};
    std::thread thread_;
};

// Whether OpenSSL, trusting what `context` trusts, accepts `certificate` as it is (a self-signed
// root is accepted exactly when it is one of the trusted roots).
bool accepted(SSL_CTX* context, X509* certificate) {
    X509_STORE_CTX* check = X509_STORE_CTX_new();
    X509_STORE_CTX_init(check, SSL_CTX_get_cert_store(context), certificate, nullptr);
    const bool ok = X509_verify_cert(check) == 1;
    X509_STORE_CTX_free(check);
    return ok;
}

TEST(windowsTrust, theStoresRootsAreTrustedAndNothingElse) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    trustSystemCertificates(context);
    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    ASSERT_NE(roots, nullptr);
    int checked = 0;
    for (PCCERT_CONTEXT entry = CertEnumCertificatesInStore(roots, nullptr);
         entry != nullptr && checked < 20; entry = CertEnumCertificatesInStore(roots, entry)) {
        const unsigned char* der = entry->pbCertEncoded;
        X509* root = d2i_X509(nullptr, &der, static_cast<long>(entry->cbCertEncoded));
        // Only roots that OpenSSL itself would take as an anchor today: self-issued, in date.
        if (root != nullptr && X509_check_issued(root, root) == X509_V_OK &&
            X509_cmp_current_time(X509_get0_notAfter(root)) > 0 &&
            X509_cmp_current_time(X509_get0_notBefore(root)) < 0) {
            EXPECT_TRUE(accepted(context, root))
                << X509_NAME_oneline(X509_get_subject_name(root), nullptr, 0);
            ++checked;
        }
        X509_free(root);
    }
    CertCloseStore(roots, 0);
    EXPECT_GT(checked, 0) << "the store holds no usable root to check";
    certificate stranger;
    EXPECT_FALSE(accepted(context, stranger.x509));
    SSL_CTX_free(context);
}

TEST(windowsTrust, aServerWhoseCertificateTheStoreDoesNotTrustIsRefused) {
    certificate identity;
    tlsServer server(identity);
    const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/healthz";
    EXPECT_FALSE(httpGet(url, 10s, bodyWanted::no));

    // The same server is fine for a client that trusts its certificate: the refusal above is
    // the trust decision, not a broken connection.
    asio::io_context io;
    ssl::context tls(ssl::context::tls_client);
    X509_STORE_add_cert(SSL_CTX_get_cert_store(tls.native_handle()), identity.x509);
    tls.set_verify_mode(ssl::verify_peer);
    ssl::stream<tcp::socket> client(io, tls);
    client.next_layer().connect(
        {asio::ip::address_v4::loopback(), static_cast<unsigned short>(server.port())});
    boost::system::error_code ec;
    client.handshake(ssl::stream_base::client, ec);
    EXPECT_FALSE(ec) << ec.message();
}

TEST(windowsTrust, openSslFoldersAreInsideProgramFiles) {
    PWSTR folder = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_ProgramFiles, 0, nullptr, &folder), S_OK);
    std::wstring programFiles = folder;
    CoTaskMemFree(folder);
    for (int which : {OPENSSL_DIR, OPENSSL_ENGINES_DIR, OPENSSL_MODULES_DIR}) {
        // "OPENSSLDIR: \"C:/Program Files/...\"" and the like.
        std::string text = OpenSSL_version(which);
        auto quoted = text.substr(text.find('"') + 1);
        std::wstring path = widen(quoted.substr(0, quoted.find('"')));
        std::replace(path.begin(), path.end(), L'/', L'\\');
        EXPECT_EQ(_wcsnicmp(path.c_str(), (programFiles + L"\\").c_str(), programFiles.size() + 1),
                  0)
            << text;
    }
}

} // namespace
