#pragma once
#include <openssl/ssl.h>

// Makes `context` trust what the system trusts for HTTPS to the POS server: Debian's
// certificate folders on Linux; on Windows the Windows certificate store's trusted roots.
// The OpenSSL built for Windows never looks at a certificate folder of its own.
void trustSystemCertificates(SSL_CTX* context);
