/*
 * Builds a self-signed P-256 certificate in memory, hands it out as PEM and installs it in a
 * server's TLS context. The object owns key and certificate until its destructor frees them.
 */
#include "support/throwaway_certificate.hpp"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

throwawayCertificate::throwawayCertificate(const std::string& names)
    : key_(EVP_EC_gen("P-256")), x509_(X509_new()) {
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(x509_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509_), 1);
    // Valid from an hour ago, so a slightly slow clock does no harm, until a day ahead.
    X509_gmtime_adj(X509_getm_notBefore(x509_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509_), 86400);
    X509_set_pubkey(x509_, key_);
    X509_NAME* name = X509_get_subject_name(x509_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tormo test"), -1, -1, 0);
    X509_set_issuer_name(x509_, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, x509_, x509_, nullptr, nullptr, 0);
    X509_EXTENSION* alternatives =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, names.c_str());
    X509_add_ext(x509_, alternatives, -1);
    // X509_add_ext stored a copy.
    X509_EXTENSION_free(alternatives);
    // Signed last, because the signature covers every field set above.
    X509_sign(x509_, key_, EVP_sha256());
}

throwawayCertificate::~throwawayCertificate() {
    X509_free(x509_);
    EVP_PKEY_free(key_);
}

std::string throwawayCertificate::pem() const {
    BIO* out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(out, x509_);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // `data` points into the BIO, so the text is copied before BIO_free.
    std::string text(data, static_cast<std::size_t>(size));
    BIO_free(out);
    return text;
}

// The context takes its own references, so it may outlive this object.
void throwawayCertificate::serveWith(SSL_CTX* server) const {
    SSL_CTX_use_certificate(server, x509_);
    SSL_CTX_use_PrivateKey(server, key_);
}
