/*
 * Points the context at OpenSSL's default certificate file and directory.
 */
#include "platform/tls_trust.hpp"

void trustSystemCertificates(SSL_CTX* context) {
    SSL_CTX_set_default_verify_paths(context);
}
