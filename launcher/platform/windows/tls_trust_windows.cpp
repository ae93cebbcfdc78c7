// wincrypt.h defines names that OpenSSL also uses; OpenSSL's headers undo them when they come
// second, so the Windows headers go first.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
#include "platform/tls_trust.hpp"
#include <openssl/x509.h>
// clang-format on

// The trusted root authorities as Windows shows them to this user (the machine's roots and the
// user's own), copied into OpenSSL's store; OpenSSL then builds and checks the chain and the
// host name as on any other platform.
void trustSystemCertificates(SSL_CTX* context) {
    X509_STORE* trusted = SSL_CTX_get_cert_store(context);
    HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
    if (roots == nullptr)
        return;
    for (PCCERT_CONTEXT entry = CertEnumCertificatesInStore(roots, nullptr); entry != nullptr;
         entry = CertEnumCertificatesInStore(roots, entry)) {
        const unsigned char* der = entry->pbCertEncoded;
        if (X509* certificate = d2i_X509(nullptr, &der, static_cast<long>(entry->cbCertEncoded))) {
            X509_STORE_add_cert(trusted, certificate);
            X509_free(certificate);
        }
    }
    CertCloseStore(roots, 0);
}
