#pragma once
// A self-signed certificate and its key, made when a test runs: nothing secret is kept in the
// repository, and each test names exactly the names its certificate is for.
#include <openssl/ssl.h>
#include <string>

class throwawayCertificate {
  public:
    // `names`: the subject alternative names, as OpenSSL's configuration writes them
    // ("DNS:localhost,IP:127.0.0.1").
    explicit throwawayCertificate(const std::string& names);
    ~throwawayCertificate();
    throwawayCertificate(const throwawayCertificate&) = delete;
    throwawayCertificate& operator=(const throwawayCertificate&) = delete;

    X509* x509() const { return x509_; }
    EVP_PKEY* key() const { return key_; }
    // The certificate in PEM, as a file of trusted certificates holds it.
    std::string pem() const;
    // Makes `server` show this certificate.
    void serveWith(SSL_CTX* server) const;

  private:
    EVP_PKEY* key_;
    X509* x509_;
};
