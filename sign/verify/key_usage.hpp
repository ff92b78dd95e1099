#pragma once

#include <openssl/x509.h>

namespace tavro::sign {

// The certificate may sign documents: its key usage, when it has one, allows digitalSignature or
// nonRepudiation, and its extended key usage, when it has one, names a purpose besides TLS server and
// client authentication.
bool allows_document_signing(const X509* certificate);

}  // namespace tavro::sign
